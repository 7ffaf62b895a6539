#pragma once

#include "message/ack.h"
#include "message/app.h"
#include "message/hello.h"
#include "node/arrival.h"
#include "node/inner.h"
#include "node/replies.h"

/// What the node does with a node peer's messages, once they have been checked and read.
namespace kelmora {

/// Answers with an ACK, the way the HELLO came. One from a new address also opens a path there.
NodeResult<Replies> on_node_peer_hello(const NodeInner& node, const Arrival& arrival,
                                       NodePeer& peer, const PublicHeader& header,
                                       const HelloNodePeerMessage& hello, NodeTime now);

/// Credits the round trip to the path, direct or relayed, that it took.
NodeResult<> on_node_peer_ack(const NodeInner& node, const Arrival& arrival, NodePeer& peer,
                              const PublicHeader& header, const AckMessage& ack, NodeTime now);

void on_app(const NodeInner& node, NodePeer& peer, const PublicHeader& header,
            const AppMessage& app);

void deliver_app(const NodeInner& node, const PublicKey& sender, ByteView payload);

}  // namespace kelmora
