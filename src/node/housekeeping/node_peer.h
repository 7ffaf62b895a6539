#pragma once

#include "node/inner.h"
#include "runtime/task.h"

namespace kelmora {

/// Probes a peer that is in use: over each direct path, and through each super peer while none of
/// those answers. An idle peer loses its direct paths and is sent nothing.
Task<NodeResult<>> node_peer_housekeeping(NodeInner& node, NodePeer& peer, NodeTime now);

}  // namespace kelmora
