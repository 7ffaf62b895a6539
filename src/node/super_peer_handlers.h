#pragma once

#include "message/ack.h"
#include "message/unite.h"
#include "node/arrival.h"
#include "node/inner.h"
#include "node/replies.h"

/// What the node does with a super peer's messages, once they have been checked and read.
namespace kelmora {

/// Credits the round trip to the path that it took, whatever its age.
void on_super_peer_ack(const NodeInner& node, const Arrival& arrival, SuperPeer& peer,
                       const PublicHeader& header, const AckMessage& ack, NodeTime now);

/// Starts over with a known node peer's direct paths, and probes each endpoint from each socket.
/// The other node does the same at the same time, and the crossing HELLOs open both NATs.
NodeResult<Replies> on_unite(const NodeInner& node, const PublicHeader& header,
                             const UniteMessage& unite, NodeTime now);

}  // namespace kelmora
