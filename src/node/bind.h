#pragma once

#include "node/node.h"
#include "node/opts.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Binds the sockets, enters the super peers and starts the node's tasks. It runs on the calling
/// thread and waits for nothing but name lookups. A failure leaves nothing behind.
NodeResult<Node> bind(Runtime& runtime, CheckedOpts opts);

/// All of `bind` that comes before the first task: a node that stands still.
NodeResult<NodePtr> assemble_node(Runtime& runtime, CheckedOpts checked);

}  // namespace kelmora
