#pragma once

#include <vector>

#include "net/local_addrs.h"
#include "node/inner.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Leaves the node with live bindings on exactly `addrs`, as far as they can be bound, and its
/// super peers with paths from them. Does nothing when the host has chosen the addresses.
void update_udp_bindings(Runtime& runtime, const NodePtr& node,
                         const std::vector<LocalAddr>& addrs);

}  // namespace kelmora
