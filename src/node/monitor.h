#pragma once

#include "runtime/cancellation.h"
#include "runtime/join_set.h"

namespace kelmora {

/// Stops the whole node when a task that it cannot do without has ended.
Task<> monitor_tasks(JoinSet tasks, CancellationToken root_token);

}  // namespace kelmora
