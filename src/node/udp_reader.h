#pragma once

#include <memory>

#include "node/inner.h"

namespace kelmora {

/// Starts the task that serves a binding until its token is cancelled. However that task ends,
/// it marks the binding as dead.
void spawn_udp_reader(NodePtr node, std::shared_ptr<UdpBinding> binding);

}  // namespace kelmora
