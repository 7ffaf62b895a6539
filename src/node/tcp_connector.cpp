#include "node/tcp_connector.h"

#include "base/scope_exit.h"
#include "message/hello.h"
#include "net/frame.h"
#include "net/local_addrs.h"
#include "net/tcp_stream.h"
#include "node/candidates.h"
#include "node/dispatch.h"
#include "runtime/readiness.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::tcp"};
constexpr Logger housekeeping_logger{"kelmora_p2p::node::housekeeping"};

/// Keeps a `TcpPath` in the super peer for as long as its task lives.
struct TcpPathGuard {
    TcpPathGuard(NodePtr owner, SuperPeer& peer)
        : node(std::move(owner)),
          super_peer(peer),
          tcp_addr(peer.tcp_addr()),
          token(peer.set_tcp_path()) {}
    TcpPathGuard(const TcpPathGuard&) = delete;
    TcpPathGuard& operator=(const TcpPathGuard&) = delete;
    ~TcpPathGuard() {
        housekeeping_logger.trace("TcpPathGuard dropped. Remove TCP path for {}", super_peer.key());
        super_peer.remove_tcp_path();
    }

    const NodePtr node;
    SuperPeer& super_peer;
    const std::string tcp_addr;
    const CancellationToken token;
};

std::optional<Bytes> build_first_hello(const NodeInner& node, const SuperPeer& super_peer,
                                       NodeTime now) {
    const auto addrs = my_addrs();
    if (!addrs) {
        logger.warn("my_addrs failed: {}", Error(NodeError::GetAddrs, addrs.error()));
        return std::nullopt;
    }
    const Bytes endpoints = my_endpoint_candidates(node.udp_port, ips_of(*addrs));
    auto hello = HelloSuperPeerMessage::build(node.envelope_to(super_peer), now, endpoints);
    if (hello) return std::move(*hello);
    logger.warn("building HELLO message failed: {}", hello.error());
    return std::nullopt;
}

bool send_first_hello(const TcpPathGuard& link, TcpWriter& writer, NodeTime now) {
    const auto hello = build_first_hello(*link.node, link.super_peer, now);
    if (!hello) return false;

    const WriteResult written = writer.write(*hello);
    if (written) {
        logger.trace(
            "Sent HELLO to super peer {} via tcp://{} immediately after connection establishment.",
            link.super_peer.key(), link.tcp_addr);
    } else {
        logger.warn(
            "Failed to send HELLO to super peer {} via tcp://{} immediately after connection "
            "establishment: {}",
            link.super_peer.key(), link.tcp_addr, written.error());
    }
    return written.has_value();
}

/// False once the stream has ended or failed.
bool receive(const TcpPathGuard& link, const TcpStream& stream, FrameDecoder& frames) {
    const auto count = stream.read_some(frames.space());
    if (!count) {
        if (count.error().code == EAGAIN) return true;
        logger.error("Error receiving segment: {}", count.error());
    } else if (*count != 0) {
        frames.commit(*count);
        return true;
    } else if (frames.has_remainder()) {
        logger.error("Error receiving segment: {}", "bytes remaining on stream");
    } else {
        logger.error("", field("tcp_addr", link.tcp_addr));
    }
    return false;
}

Task<> read_frames(const TcpPathGuard& link, const TcpStream& stream, SocketAddr src) {
    Bytes scratch(link.node->opts.buffer_size());
    const Arrival arrival{.src = src, .relay_peer = &link.super_peer, .scratch = scratch};
    FrameDecoder frames;
    ReadWatch watch(Worker::current(), stream.fd(), link.token);

    while (co_await watch.readable()) {
        if (!receive(link, stream, frames)) co_return;
        for (auto frame = frames.next(); frame && !link.token.cancelled(); frame = frames.next()) {
            auto replies = process_packet(*link.node, *frame, arrival);
            if (!replies) {
                logger.error("Error processing segment: {}", replies.error());
                cancel_tcp_connection(link.token);
                co_return;
            }
            if (!replies->empty()) co_await send_replies(std::move(*replies), logger);
        }
    }
}

Task<> run_tcp_connection(const TcpPathGuard& link, std::shared_ptr<const TcpStream> stream,
                          NodeTime now) {
    logger.trace("TCP connection to {} established", link.tcp_addr);
    const auto src = stream->peer_addr();
    if (!src) co_return;

    const auto writer = std::make_shared<TcpWriter>(Worker::current(), stream, link.token);
    const ScopeExit close_writer([&] { writer->close(); });

    if (!send_first_hello(link, *writer, now)) co_return;
    if (const auto tcp = link.super_peer.tcp_path()) {
        tcp->path.hello_tx(now);
        tcp->set_stream(writer);
    }
    co_await read_frames(link, *stream, *src);
}

Task<> tcp_connector(BlockingPool& pool, std::unique_ptr<TcpPathGuard> link, NodeTime now) {
    const Span span = logger.span("tcp_connector", field("peer", link->super_peer.key()));
    logger.trace("Connect to super peer tcp://{}", link->tcp_addr);

    auto connected = co_await TcpStream::connect(pool, link->tcp_addr);
    if (!connected) {
        logger.warn("Failed to connect to super peer tcp://{}: {}", link->tcp_addr,
                    connected.error());
        co_return;
    }
    const auto stream = std::make_shared<const TcpStream>(std::move(*connected));
    if (const auto set = stream->set_nodelay(); !set) {
        logger.warn("Failed to set TCP_NODELAY: {}", set.error());
    }
    co_await run_tcp_connection(*link, stream, now);
}

}  // namespace

void spawn_tcp_connector(Runtime& runtime, NodePtr node, SuperPeer& super_peer, NodeTime now) {
    auto guard = std::make_unique<TcpPathGuard>(std::move(node), super_peer);
    runtime.spawn(tcp_connector(runtime.blocking_pool(), std::move(guard), now));
}

}  // namespace kelmora
