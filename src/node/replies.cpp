#include "node/replies.h"

#include "peer/tcp_path.h"

namespace kelmora {

Task<> send_replies(Replies replies, Logger logger) {
    for (const UdpReply& reply : replies.udp) {
        const auto sent = co_await reply.socket->send_to(reply.bytes, reply.dst);
        if (sent) {
            logger.trace("Sent msg to udp://{}.", reply.dst);
        } else {
            logger.debug("Failed to send msg to udp://{}: {}", reply.dst, sent.error());
        }
    }
    for (const TcpReply& reply : replies.tcp) {
        const bool sent = send_via_tcp(reply.bytes, *reply.stream);
        if (sent) logger.trace("Sent msg to {} via TCP", reply.super_peer);
    }
}

}  // namespace kelmora
