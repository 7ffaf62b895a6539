#include "node/monitor.h"

#include "base/log.h"
#include "base/scope_exit.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node"};

}  // namespace

Task<> monitor_tasks(JoinSet tasks, CancellationToken root_token) {
    // Should this task itself fail, the node must not go on unwatched.
    const ScopeExit stop_the_node([&] { root_token.cancel(); });
    for (;;) {
        const auto outcome = co_await tasks.join_next();
        if (!outcome) break;
        if (!outcome->has_value()) {
            logger.error("Task failed. Cancel token: {}", outcome->error());
            root_token.cancel();
            break;
        }
        if (!root_token.cancelled()) {
            logger.trace("Task prematurely finished. Cancel token.");
            root_token.cancel();
        }
    }
    logger.trace("Monitoring task cancelled.");
}

}  // namespace kelmora
