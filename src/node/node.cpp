#include "node/node.h"

#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node"};
constexpr Logger send_logger{"kelmora_p2p::node::send_handle"};

/// What the host is told does not depend on `hello_timeout`.
constexpr Millis kListedAsReachableFor{30'000};

}  // namespace

NodeResult<SendHandlePtr> Node::send_handle(const PublicKey& recipient) const {
    logger.trace("Creating send handle", field("recipient", recipient));
    return inner_->send_handles.get_or_create(
        recipient, [&] { return SendHandle::create(inner_, recipient); });
}

NodeResult<> Node::send_to(const PublicKey& recipient, ByteView payload) const {
    auto handle = send_handle(recipient);
    if (!handle) return propagate(handle);
    const Span span = send_logger.span("send", field("peer", recipient));
    return (*handle)->send(payload);
}

std::vector<PeerInfo> Node::peers(NodeTime now) const {
    std::vector<PeerInfo> infos;
    inner_->peers.for_each([&](const PublicKey& key, const Peer& peer) {
        if (const NodePeer* node_peer = peer.node_peer()) {
            infos.push_back({key, false, node_peer->reachable(now, kListedAsReachableFor)});
        } else {
            infos.push_back({key, true, peer.super_peer()->has_best_path()});
        }
    });
    return infos;
}

void Node::drop() {
    inner_->send_handles.for_each_live([](SendHandle& handle) { handle.detach(); });
    logger.trace("Drop node. Cancel token.");
    inner_->root_token.cancel();
}

}  // namespace kelmora
