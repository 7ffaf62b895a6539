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

Task<bool> send_via_tcp(ByteView packet, std::shared_ptr<TcpWriter> writer) {
    const WriteResult written = co_await writer->write(packet);
    co_return conclude(written, *writer);
}

bool blocking_send_via_tcp(ByteView packet, TcpWriter& writer) {
    return conclude(writer.blocking_write(packet), writer);
}

}  // namespace kelmora
