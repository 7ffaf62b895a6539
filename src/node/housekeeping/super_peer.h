#pragma once

#include <vector>

#include "node/inner.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Where the node is, as one pass found it.
struct Whereabouts {
    std::vector<IpAddr> local_ips;
    Bytes endpoint_candidates;
};

/// Keeps the node known to a super peer: falls back to TCP and comes back from it, follows the
/// host name, and sends a HELLO over every path.
Task<NodeResult<>> super_peer_housekeeping(Runtime& runtime, const NodePtr& node, SuperPeer& peer,
                                           NodeTime now, const Whereabouts& here);

}  // namespace kelmora
