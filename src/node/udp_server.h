#pragma once

#include <memory>

#include "base/log.h"
#include "net/udp_binding.h"

namespace kelmora {

/// Makes socket number `index` of an address into a binding under `root_token`. Binding a node
/// and keeping its bindings up both do this, each logging as itself.
inline OsResult<std::shared_ptr<UdpBinding>> bind_udp_server(const Logger& logger,
                                                             const SocketAddr& addr,
                                                             const std::string& interface,
                                                             std::uint64_t index,
                                                             const CancellationToken& root_token) {
    logger.trace("Bind new UDP server", field("addr", addr));
    const auto socket = bind_socket(addr, interface);
    if (!socket) return std::unexpected(socket.error());
    if (index == 0) logger.trace("Bound UDP server", field("addr", addr));
    return std::make_shared<UdpBinding>(root_token.child(), *socket);
}

inline void warn_not_bound(const Logger& logger, const SocketAddr& addr, OsError error) {
    logger.warn("Failed to bind new UDP server: {}", error, field("addr", addr));
}

}  // namespace kelmora
