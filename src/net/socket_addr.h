/*
 * Pairs an IP address with its port in host byte order, and provides the buffer through which
 * system calls read or fill such an address.
 */
#pragma once

#include <sys/socket.h>

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/ip_addr.h"
#include "base/os_error.h"

namespace kelmora {

struct SocketAddr {
    /// None for a family other than IPv4 and IPv6.
    static std::optional<SocketAddr> from_native(const sockaddr* native);

    static OsResult<SocketAddr> local_of(int fd);
    static OsResult<SocketAddr> peer_of(int fd);

    int family() const { return ip.is_v4() ? AF_INET : AF_INET6; }

    // Compares the fields in their declared order, so equal link-local addresses with different
    // scopes stay distinct.
    friend auto operator<=>(const SocketAddr&, const SocketAddr&) = default;

    IpAddr ip;
    std::uint16_t port = 0;
    std::uint32_t flow_info = 0;
    std::uint32_t scope_id = 0;
};

/// 192.0.2.1:22527 or [2001:db8::1]:22527.
std::string to_string(const SocketAddr& addr);

/// A socket address as system calls take and give it.
class NativeAddr {
public:
    // The IPv6 structure is the larger of the two, so either family fits.
    static constexpr socklen_t kCapacity = sizeof(sockaddr_in6);

    NativeAddr() = default;
    explicit NativeAddr(const SocketAddr& addr);

    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage_); }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    // Follows the stored family. A default-constructed one has family 0 and reports the full
    // capacity.
    socklen_t size() const {
        return storage_.sin6_family == AF_INET ? sizeof(sockaddr_in) : kCapacity;
    }

private:
    sockaddr_in6 storage_{};
};

}  // namespace kelmora
