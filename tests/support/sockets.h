#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/unique_fd.h"
#include "net/socket_addr.h"
#include "support/wait.h"

/// Plain sockets for the other end of a test. What fails here throws.
namespace kelmora::test {

IpAddr ip(std::string_view literal);

inline SocketAddr loopback(std::uint16_t port = 0) {
    return {ip("127.0.0.1"), port};
}

/// A blocking socket of `type`, bound and, if it is a stream, listening.
UniqueFd bound_socket(int type, const SocketAddr& addr, int backlog = SOMAXCONN);

SocketAddr local_addr(const UniqueFd& socket);

[[nodiscard]] bool wait_readable(const UniqueFd& socket,
                                 std::chrono::milliseconds limit = kPatience);

struct Received {
    Bytes bytes;
    SocketAddr src;
};

/// Whether the socket took it.
bool send_datagram(const UniqueFd& socket, ByteView bytes, const SocketAddr& dst);

std::optional<Received> receive_datagram(const UniqueFd& socket,
                                         std::chrono::milliseconds limit = kPatience);

}  // namespace kelmora::test
