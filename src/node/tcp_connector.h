#pragma once

#include "node/inner.h"
#include "runtime/runtime.h"

namespace kelmora {

/// Gives the super peer a `TcpPath`, and starts the task that connects and then reads. However
/// that task ends, it removes the path, so that a later pass can connect again. Its first HELLO
/// carries `now`.
void spawn_tcp_connector(Runtime& runtime, NodePtr node, SuperPeer& super_peer, NodeTime now);

}  // namespace kelmora
