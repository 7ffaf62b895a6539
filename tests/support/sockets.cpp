#include "support/sockets.h"

#include <poll.h>

#include <system_error>

namespace kelmora::test {
namespace {

void check(bool succeeded, const char* call) {
    if (!succeeded) throw std::system_error(errno, std::system_category(), call);
}

}  // namespace

IpAddr ip(std::string_view literal) {
    const auto parsed = IpAddr::parse(literal);
    if (!parsed) throw std::invalid_argument(fmt::format("not an IP address: {}", literal));
    return *parsed;
}

UniqueFd bound_socket(int type, const SocketAddr& addr, int backlog) {
    UniqueFd socket(::socket(addr.family(), type | SOCK_CLOEXEC, 0));
    check(socket.get() >= 0, "socket");
    const int reuse = type == SOCK_STREAM ? 1 : 0;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const NativeAddr native(addr);
    check(::bind(socket.get(), native.get(), native.size()) == 0, "bind");
    if (type == SOCK_STREAM) check(::listen(socket.get(), backlog) == 0, "listen");
    return socket;
}

SocketAddr local_addr(const UniqueFd& socket) {
    return SocketAddr::local_of(socket.get()).value();
}

bool wait_readable(const UniqueFd& socket, std::chrono::milliseconds limit) {
    pollfd input{socket.get(), POLLIN, 0};
    return retry_interrupted([&] { return ::poll(&input, 1, static_cast<int>(limit.count())); }) >
           0;
}

bool send_datagram(const UniqueFd& socket, ByteView bytes, const SocketAddr& dst) {
    const NativeAddr native(dst);
    return ::sendto(socket.get(), bytes.data(), bytes.size(), 0, native.get(), native.size()) >= 0;
}

std::optional<Received> receive_datagram(const UniqueFd& socket, std::chrono::milliseconds limit) {
    if (!wait_readable(socket, limit)) return std::nullopt;
    static thread_local Bytes buffer(65536);
    NativeAddr src;
    socklen_t size = NativeAddr::kCapacity;
    const ssize_t count =
        ::recvfrom(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT, src.get(), &size);
    if (count < 0) return std::nullopt;
    return Received{Bytes(buffer.begin(), buffer.begin() + count),
                    SocketAddr::from_native(src.get()).value_or(SocketAddr{})};
}

}  // namespace kelmora::test
