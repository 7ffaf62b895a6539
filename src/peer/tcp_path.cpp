#include "peer/tcp_path.h"

#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::tcp"};

bool conclude(const WriteResult& written, const TcpWriter& writer) {
    if (written) {
        logger.trace("Sent to super peer via TCP.");
        return true;
    }
    if (written.error().backlog_full()) {
        logger.warn("Drop message to super peer, whose TCP connection has no room for it");
        return false;
    }
    logger.error("Failed to send message to super peer via TCP, shutting it down: {}",
                 written.error());
    cancel_tcp_connection(writer.token());
    return false;
}

}  // namespace

void cancel_tcp_connection(const CancellationToken& token) {
    logger.trace("Cancel TCP connection");
    token.cancel();
}

bool send_via_tcp(ByteView packet, TcpWriter& writer) {
    return conclude(writer.write(packet), writer);
}

bool blocking_send_via_tcp(ByteView packet, TcpWriter& writer) {
    return conclude(writer.blocking_write(packet), writer);
}

}  // namespace kelmora
