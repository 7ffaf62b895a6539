#pragma once

#include "node/arrival.h"
#include "node/inner.h"
#include "node/replies.h"

namespace kelmora {

/// The one way in, for datagrams and frames alike: finds the sender, checks it, disarms `packet`
/// in place and calls the handler. It sends nothing, and logging a failure is left to the caller.
NodeResult<Replies> process_packet(NodeInner& node, MutableBytes packet, const Arrival& arrival);

}  // namespace kelmora
