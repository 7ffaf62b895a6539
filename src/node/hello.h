#pragma once

#include "message/hello.h"
#include "node/inner.h"

namespace kelmora {

/// The HELLO that probes a path to a node peer, and tells it which short id to use.
inline NodeResult<Bytes> build_hello(const NodeInner& node, const NodePeer& peer, NodeTime now) {
    auto hello = HelloNodePeerMessage::build(node.envelope_to(peer), now, peer.rx_short_id());
    if (!hello) return fail(NodeError::Message, hello.error());
    return std::move(*hello);
}

}  // namespace kelmora
