#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/udp_socket.h"
#include "runtime/cancellation.h"
#include "runtime/readiness.h"

namespace kelmora {

/// One bound socket, and what it takes to stop and to watch its reader.
struct UdpBinding {
    UdpBinding(CancellationToken token, UdpSocketPtr bound)
        : cancellation_token(std::move(token)),
          socket(std::move(bound)),
          local_addr(socket->local_addr()) {}

    void cancel() const;

    const CancellationToken cancellation_token;
    const UdpSocketPtr socket;
    const SocketAddr local_addr;
    std::atomic<bool> reader_task_died{false};

    /// The socket's place in an event loop, until the reader takes it over.
    std::unique_ptr<ReadWatch> watch;
};

std::string to_string(const UdpBinding& binding);

using UdpBindings = std::vector<std::shared_ptr<UdpBinding>>;

/// The socket of the first binding with this address, cancelled or not. Null if there is none.
UdpSocketPtr udp_socket_for(const UdpBindings& bindings, const SocketAddr& local_addr);

}  // namespace kelmora
