#pragma once

#include "node/inner.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Runs a pass at once and then every `housekeeping_interval`, until the node's token is
/// cancelled or a pass fails. A pass that has begun runs to its end.
Task<> housekeeping_runner(Runtime& runtime, NodePtr node);

/// One pass: brings the node's peers, sockets, paths and routes in step with the world.
Task<NodeResult<>> housekeeping(Runtime& runtime, NodePtr node);

}  // namespace kelmora
