/*
 * Converts between SocketAddr and the socket structures of the system. Native addresses are read
 * by copying their bytes, since the pointer's declared type says nothing about the structure or
 * alignment behind it.
 */
#include "net/socket_addr.h"

#include <cstring>

namespace kelmora {
namespace {

// Reads sizeof(Native) bytes, so that many must be there. Callers read the two-byte family first
// and pick the larger structure by it.
template <class Native>
Native read_as(const sockaddr* native) {
    Native copy;
    std::memcpy(&copy, native, sizeof copy);
    return copy;
}

template <class Query>
OsResult<SocketAddr> ask(Query query, int fd) {
    NativeAddr native;
    socklen_t size = NativeAddr::kCapacity;
    if (query(fd, native.get(), &size) != 0) return os_failure();
    if (const auto addr = SocketAddr::from_native(native.get())) return *addr;
    // The call worked, but the socket belongs to a family other than IPv4 and IPv6.
    return os_failure(EAFNOSUPPORT);
}

}  // namespace

std::optional<SocketAddr> SocketAddr::from_native(const sockaddr* native) {
    const auto family = read_as<sa_family_t>(native);
    if (family == AF_INET) {
        const auto v4 = read_as<sockaddr_in>(native);
        return SocketAddr{IpAddr::v4(std::bit_cast<std::array<std::uint8_t, 4>>(v4.sin_addr)),
                          ntohs(v4.sin_port)};
    }
    if (family == AF_INET6) {
        const auto v6 = read_as<sockaddr_in6>(native);
        // The port is swapped to host order, while the flow information keeps the byte order it
        // came in; NativeAddr writes it back unchanged.
        return SocketAddr{IpAddr::v6(std::bit_cast<IpAddr::V6Bytes>(v6.sin6_addr)),
                          ntohs(v6.sin6_port), v6.sin6_flowinfo, v6.sin6_scope_id};
    }
    return std::nullopt;
}

OsResult<SocketAddr> SocketAddr::local_of(int fd) {
    return ask(::getsockname, fd);
}

OsResult<SocketAddr> SocketAddr::peer_of(int fd) {
    return ask(::getpeername, fd);
}

std::string to_string(const SocketAddr& addr) {
    if (addr.ip.is_v4()) return fmt::format("{}:{}", addr.ip, addr.port);
    if (addr.scope_id == 0) return fmt::format("[{}]:{}", addr.ip, addr.port);
    // A link-local address on device 2 reads [fe80::1%2]:22527.
    return fmt::format("[{}%{}]:{}", addr.ip, addr.scope_id, addr.port);
}

NativeAddr::NativeAddr(const SocketAddr& addr) {
    if (addr.ip.is_v4()) {
        sockaddr_in v4{AF_INET, htons(addr.port), {}, {}};
        std::memcpy(&v4.sin_addr, addr.ip.bytes().data(), sizeof v4.sin_addr);
        // The shorter IPv4 structure covers only the front of the storage. Its family sits where
        // the IPv6 one does, so size() can tell them apart.
        std::memcpy(&storage_, &v4, sizeof v4);
    } else {
        storage_ = {AF_INET6, htons(addr.port), addr.flow_info,
                    std::bit_cast<in6_addr>(addr.ip.mapped()), addr.scope_id};
    }
}

}  // namespace kelmora
