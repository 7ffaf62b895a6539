#pragma once

#include "node/inner.h"

namespace kelmora {

/// Removes the node peers that are no longer of use, and the short ids that are no peer's. The id
/// of a peer that goes in this call stays until the next.
void prune_peers(NodeInner& node, NodeTime now);

}  // namespace kelmora
