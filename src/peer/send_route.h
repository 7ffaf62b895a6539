#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/node_time.h"
#include "crypto/agreement.h"
#include "identity/public_key.h"
#include "message/short_header.h"
#include "net/tcp_writer.h"
#include "net/udp_socket.h"

namespace kelmora {

struct UdpHop {
    SocketAddr remote;
    UdpSocketPtr socket;
};

/// All that a send needs, worked out beforehand. Once in a handle it never changes.
struct SendRoute {
    /// A best path whose binding has gone is no way to the peer.
    bool is_direct() const { return direct_addr && direct_socket; }

    // Left empty in a direct route.
    PublicKey relay;
    std::vector<UdpHop> relay_udp_paths;
    std::shared_ptr<TcpWriter> relay_stream;

    std::optional<SocketAddr> direct_addr;
    UdpSocketPtr direct_socket;

    std::shared_ptr<std::atomic<NodeTime>> last_app_tx;  ///< The peer's own cell.
    std::optional<SessionKey> tx_key;
    ShortId tx_short_id;
};

}  // namespace kelmora
