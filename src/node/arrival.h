#pragma once

#include "base/bytes.h"
#include "net/udp_binding.h"
#include "peer/super_peer.h"

namespace kelmora {

/// How a packet came in.
struct Arrival {
    SocketAddr src;
    const UdpBinding* binding = nullptr;    ///< For a datagram: whose socket received it.
    const SuperPeer* relay_peer = nullptr;  ///< For a frame: whose connection carried it.
    MutableBytes scratch;                   ///< The reader's, lent to build an ACK in.
};

}  // namespace kelmora
