#pragma once

#include <memory>
#include <vector>

#include "base/log.h"
#include "identity/public_key.h"
#include "net/tcp_writer.h"
#include "net/udp_socket.h"

namespace kelmora {

struct UdpReply {
    Bytes bytes;
    SocketAddr dst;
    UdpSocketPtr socket;
};

struct TcpReply {
    Bytes bytes;
    std::shared_ptr<TcpWriter> stream;
    PublicKey super_peer;
};

/// What the handlers of one packet want sent. They send nothing themselves.
struct Replies {
    bool empty() const { return udp.empty() && tcp.empty(); }

    std::vector<UdpReply> udp;
    std::vector<TcpReply> tcp;
};

/// In order. One that fails is logged, as the calling reader, and keeps no other from going.
Task<> send_replies(Replies replies, Logger logger);

}  // namespace kelmora
