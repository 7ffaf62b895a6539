#pragma once

#include <memory>
#include <system_error>

#include "base/log.h"
#include "net/udp_binding.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Makes socket number `index` of an address into a binding under `root_token`, ready for its
/// reader. Binding a node and keeping its bindings up both do this, each logging as itself.
inline OsResult<std::shared_ptr<UdpBinding>> bind_udp_server(const Logger& logger, Runtime& runtime,
                                                             const SocketAddr& addr,
                                                             const std::string& interface,
                                                             std::uint64_t index,
                                                             const CancellationToken& root_token) {
    logger.trace("Bind new UDP server", field("addr", addr));
    const auto socket = bind_socket(addr, interface);
    if (!socket) return std::unexpected(socket.error());

    auto binding = std::make_shared<UdpBinding>(root_token.child(), *socket);
    try {
        binding->watch = std::make_unique<ReadWatch>(runtime.idlest_worker(), binding->socket->fd(),
                                                     binding->cancellation_token);
    } catch (const std::system_error& refused) {
        return os_failure(refused.code().value());
    }
    if (index == 0) logger.trace("Bound UDP server", field("addr", addr));
    return binding;
}

inline void warn_not_bound(const Logger& logger, const SocketAddr& addr, OsError error) {
    logger.warn("Failed to bind new UDP server: {}", error, field("addr", addr));
}

}  // namespace kelmora
