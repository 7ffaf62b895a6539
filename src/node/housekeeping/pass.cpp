#include "node/housekeeping/pass.h"

#include "base/log.h"
#include "net/local_addrs.h"
#include "node/candidates.h"
#include "node/housekeeping/bindings.h"
#include "node/housekeeping/node_peer.h"
#include "node/housekeeping/prune.h"
#include "node/housekeeping/routes.h"
#include "node/housekeeping/super_peer.h"
#include "runtime/interval.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

/// A reader may share the worker, and has to take the ACKs that the HELLOs bring back.
constexpr std::size_t kPeersPerTurn = 16;

Task<NodeResult<>> visit(Runtime& runtime, const NodePtr& node, const Peer& peer,
                         const Whereabouts& here) {
    const NodeTime now = node->now_us();
    if (NodePeer* node_peer = peer.node_peer()) {
        const Span span = logger.span("node_peer_housekeeping", field("peer", node_peer->key()));
        co_return co_await node_peer_housekeeping(*node, *node_peer, now);
    }
    SuperPeer& super_peer = *peer.super_peer();
    const Span span = logger.span("super_peer_housekeeping", field("peer", super_peer.key()));
    co_return co_await super_peer_housekeeping(runtime, node, super_peer, now, here);
}

/// The listing takes a descriptor, and a busy host runs out of those now and then.
NodeResult<> list_local_addrs(NodeInner& node) {
    auto addrs = my_addrs();
    if (addrs) {
        node.local_addrs = std::move(*addrs);
        return {};
    }
    const Error failure(NodeError::GetAddrs, addrs.error());
    if (addrs.error().code != EMFILE && addrs.error().code != ENFILE)
        return std::unexpected(failure);
    logger.warn("Keep the local addresses as they were: {}", failure);
    return {};
}

}  // namespace

Task<> housekeeping_runner(Runtime& runtime, NodePtr node) {
    Interval interval(node->opts.housekeeping_interval, node->root_token);
    for (;;) {
        const bool due = co_await interval.tick();
        if (!due) {
            logger.trace("Housekeeping cancelled");
            break;
        }
        const auto passed = co_await housekeeping(runtime, node);
        if (!passed) {
            logger.error("Error in housekeeping: {}", passed.error());
            break;
        }
    }
    logger.trace("Housekeeping runner stopped");
}

Task<NodeResult<>> housekeeping(Runtime& runtime, NodePtr node) {
    const Span span = logger.span("housekeeping");
    logger.trace("Start housekeeping");
    prune_peers(*node, node->now_us());

    if (auto listed = list_local_addrs(*node); !listed) co_return listed;
    update_udp_bindings(runtime, node, node->local_addrs);

    Whereabouts here;
    here.local_ips = ips_of(node->local_addrs);
    here.endpoint_candidates = my_endpoint_candidates(node->udp_port, here.local_ips);

    const auto entries = node->peers.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto visited = co_await visit(runtime, node, entries[i].second, here);
        if (!visited) co_return visited;
        if ((i + 1) % kPeersPerTurn == 0) co_await yield();
    }

    update_default_route(*node, node->clock_us());
    update_send_handles(*node);
    logger.trace("Finished housekeeping");
    co_return NodeResult<>();
}

}  // namespace kelmora
