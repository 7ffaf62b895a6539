#pragma once

#include "node/inner.h"

namespace kelmora {

/// Chooses the nearest super peer that answers. When none does, the route stays as it is.
void update_default_route(NodeInner& node, NodeTime now);

/// Forgets the handles that have gone, and gives the others a route through their best relay.
void update_send_handles(NodeInner& node);

}  // namespace kelmora
