#include "node/housekeeping/bindings.h"

#include <algorithm>

#include "node/udp_reader.h"
#include "node/udp_server.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

/// Cancels the binding if it is not worth keeping.
bool keep(const UdpBinding& binding, const std::vector<LocalAddr>& addrs) {
    const SocketAddr& local = binding.local_addr;
    if (binding.reader_task_died.load(std::memory_order_acquire)) {
        logger.trace("Reader task has died for binding {}", local);
        binding.cancel();
        return false;
    }
    if (std::ranges::find(addrs, local.ip, &LocalAddr::ip) == addrs.end()) {
        logger.trace(
            "{} does not belong longer to my addresses. Cancel corresponding binding for {}",
            local.ip, local);
        binding.cancel();
        return false;
    }
    if (binding.cancellation_token.cancelled()) {
        logger.error("binding {} has been cancelled?!?!?!", binding);
        return false;
    }
    return true;
}

void add_bindings(Runtime& runtime, const NodePtr& node, const LocalAddr& local,
                  UdpBindings& bindings) {
    const SocketAddr addr{local.ip, node->udp_port};
    for (std::uint64_t i = 0; i < node->opts.udp_sockets; ++i) {
        const auto binding =
            bind_udp_server(logger, runtime, addr, local.interface, i, node->root_token);
        if (binding) {
            bindings.push_back(*binding);
            spawn_udp_reader(node, *binding);
        } else {
            warn_not_bound(logger, addr, binding.error());
        }
    }
}

}  // namespace

void update_udp_bindings(Runtime& runtime, const NodePtr& node,
                         const std::vector<LocalAddr>& addrs) {
    if (!node->opts.udp_addrs.empty()) return;
    logger.trace("UDP addresses: {}", Listed(addrs));

    UdpBindings bindings = *node->bindings.load();
    std::erase_if(bindings, [&](const auto& binding) { return !keep(*binding, addrs); });
    for (const LocalAddr& local : addrs) {
        const auto is_on_it = [&](const auto& binding) {
            return binding->local_addr.ip == local.ip;
        };
        if (std::ranges::none_of(bindings, is_on_it)) add_bindings(runtime, node, local, bindings);
    }

    node->bindings.store(std::make_shared<const UdpBindings>(bindings));
    for (const auto& super_peer : node->super_peers) super_peer->add_paths(bindings);
}

}  // namespace kelmora
