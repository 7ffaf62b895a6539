#include "node/bind.h"

#include "net/local_addrs.h"
#include "node/candidates.h"
#include "node/housekeeping/pass.h"
#include "node/monitor.h"
#include "node/udp_reader.h"
#include "node/udp_server.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node"};

using Agreement = std::optional<AgreementKeyPair>;

NodeResult<Agreement> agreement_for(const NodeOpts& opts) {
    if (!opts.arm_messages) return std::nullopt;
    const auto keys = opts.id.agreement_keys();
    if (!keys) return fail(NodeError::Crypto, keys.error());
    return *keys;
}

NodeResult<std::vector<LocalAddr>> addrs_to_bind(const NodeOpts& opts) {
    if (opts.udp_addrs.empty()) {
        auto found = my_addrs();
        if (!found) return fail(NodeError::GetAddrs, found.error());
        return std::move(*found);
    }
    std::vector<LocalAddr> configured;
    configured.reserve(opts.udp_addrs.size());
    for (const IpAddr& ip : opts.udp_addrs) configured.push_back({"", ip});
    return configured;
}

/// An address that was asked for has to work. One that was merely found may not.
NodeResult<UdpBindings> bind_all(Runtime& runtime, const NodeOpts& opts,
                                 const std::vector<LocalAddr>& addrs, std::uint16_t port,
                                 const CancellationToken& root_token) {
    UdpBindings bindings;
    for (const auto& [interface, ip] : addrs) {
        const SocketAddr addr{ip, port};
        for (std::uint64_t i = 0; i < opts.udp_sockets; ++i) {
            const auto binding = bind_udp_server(logger, runtime, addr, interface, i, root_token);
            if (binding) {
                bindings.push_back(*binding);
            } else if (opts.udp_addrs.empty()) {
                warn_not_bound(logger, addr, binding.error());
            } else {
                return fail(NodeError::Bind, addr, binding.error());
            }
        }
    }
    if (bindings.empty()) {
        logger.warn(
            "Could not bind to any UDP addresses. This may be because the system currently has no "
            "IP address (which is fine; the node will automatically bind once addresses become "
            "available).");
    }
    return bindings;
}

NodeResult<SuperPeers> make_super_peers(Runtime& runtime, const std::vector<SuperPeerUrl>& urls,
                                        const Agreement& agreement, const UdpBindings& bindings) {
    if (urls.empty()) return fail(NodeError::NoSuperPeers);

    SuperPeers super_peers;
    for (const SuperPeerUrl& url : urls) {
        if (url.network_id != urls.front().network_id) {
            return fail(NodeError::InconsistentNetworkIds, urls.front().network_id, url.network_id);
        }
        // A name that does not resolve now is tried again in every pass.
        auto addrs =
            runtime.block_on(SuperPeer::resolve_hostname(runtime.blocking_pool(), url.addr));
        auto super_peer =
            std::make_shared<SuperPeer>(Keyring(url.public_key), url.addr, url.tcp_port);
        if (addrs) super_peer->set_resolved_addrs(std::move(*addrs));
        super_peer->add_paths(bindings);
        const auto agreed = super_peer->agree_on_keys(agreement);
        if (!agreed) return fail(NodeError::Peer, agreed.error());

        std::erase_if(super_peers,
                      [&](const auto& other) { return other->key() == url.public_key; });
        super_peers.push_back(std::move(super_peer));
    }
    return super_peers;
}

void start_tasks(Runtime& runtime, const NodePtr& node) {
    // Taken before housekeeping starts: that brings its own readers for the bindings it adds.
    const auto bindings = node->bindings.load();

    Worker& worker = runtime.idlest_worker();
    JoinSet tasks(worker);
    tasks.spawn(housekeeping_runner(runtime, node));
    for (const auto& binding : *bindings) spawn_udp_reader(node, binding);
    worker.spawn(monitor_tasks(std::move(tasks), node->root_token));
}

}  // namespace

NodeResult<NodePtr> assemble_node(Runtime& runtime, CheckedOpts checked) {
    NodeOpts opts = std::move(checked).take();
    auto agreement = agreement_for(opts);
    if (!agreement) return propagate(agreement);

    auto addrs = addrs_to_bind(opts);
    if (!addrs) return propagate(addrs);
    logger.trace("UDP addresses: {}", Listed(*addrs));
    const std::uint16_t port = opts.udp_port.value_or(default_udp_port(opts.id.public_key));
    logger.trace("UDP port: {}", port);

    const CancellationToken root_token;
    auto bindings = bind_all(runtime, opts, *addrs, port, root_token);
    if (!bindings) return propagate(bindings);
    auto super_peers = make_super_peers(runtime, opts.super_peers, *agreement, *bindings);
    if (!super_peers) return propagate(super_peers);

    auto node = std::make_shared<NodeInner>(std::move(opts), *agreement, std::move(*super_peers),
                                            std::move(*bindings), port, root_token);
    if (node->opts.udp_addrs.empty()) node->local_addrs = std::move(*addrs);
    return node;
}

NodeResult<Node> bind(Runtime& runtime, CheckedOpts opts) {
    const Span span = logger.span("bind");
    auto inner = assemble_node(runtime, std::move(opts));
    if (!inner) return propagate(inner);

    Node node(std::move(*inner));
    start_tasks(runtime, node.inner());
    return node;
}

}  // namespace kelmora
