#pragma once

#include <memory>

#include "node/inner.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Starts the task that serves a binding until its token is cancelled. However that task ends,
/// it marks the binding as dead. Fails when the event loop will not take the socket.
OsResult<void> spawn_udp_reader(Runtime& runtime, NodePtr node,
                                std::shared_ptr<UdpBinding> binding);

}  // namespace kelmora
