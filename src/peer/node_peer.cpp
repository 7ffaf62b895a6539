#include "peer/node_peer.h"

#include <algorithm>

#include "base/cheapest.h"
#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::peer::node_peer"};

}  // namespace

PowState NodePeer::check_pow(ProofOfWork pow, std::uint8_t difficulty) {
    if (pow_state() == PowState::Valid) return PowState::Valid;
    if (!verify_pow(key(), pow, difficulty)) return PowState::Invalid;
    pow_state_.store(PowState::Valid, std::memory_order_release);
    return PowState::Valid;
}

void NodePeer::set_rx_short_id(ShortId id) {
    logger.trace("Setting rx short id", field("short_id", id));
    rx_short_id_.store(id, std::memory_order_release);
}

void NodePeer::set_tx_short_id(ShortId id) {
    logger.trace("Setting tx short id", field("short_id", id));
    tx_short_id_.store(id, std::memory_order_release);
}

bool NodePeer::is_idle(NodeTime now) const {
    return now.since(std::max(last_app_tx_->load(), last_app_rx_.load())) >= kIdleLimit.micros();
}

void NodePeer::clear_app_counters() {
    logger.trace("Clear application counters");
    last_app_tx_->store({});
    last_app_rx_.store({});
}

void NodePeer::clear_paths() {
    logger.trace("Clear paths");
    paths.clear();
    update_best_path();
}

void NodePeer::remove_stale_paths(NodeTime now, Millis hello_timeout) {
    const auto removed = paths.erase_if([&](const PathKey&, const PathPtr& path) {
        return path->load().is_stale(now, hello_timeout);
    });
    for (const auto& [key, path] : removed) logger.trace("Remove stale path", field("path", key));
    update_best_path();
}

void NodePeer::update_best_path() {
    Cheapest<PathKey, Micros> best;
    for (const auto& [key, path] : paths.snapshot()) best.offer(key, path->load().median_latency());

    if (const auto& key = best.winner()) {
        logger.trace("(New) best path", field("path", *key));
        best_path_.store(std::make_shared<const PathKey>(*key));
    } else {
        logger.trace("No best path");
        best_path_.store(nullptr);
    }
}

std::optional<PathKey> NodePeer::best_path() const {
    return best_path_.read(
        [](const PathKey* key) { return key != nullptr ? std::optional(*key) : std::nullopt; });
}

void NodePeer::update_best_relay(NodeTime now, Millis hello_timeout,
                                 const SuperPeer& default_route) {
    Cheapest<const SuperPeer*, Micros> best;
    for (const auto& [relay, cell] : relay_paths.snapshot()) {
        const Path path = cell->load();
        if (path.is_reachable(now, hello_timeout)) best.offer(relay, path.median_latency());
    }

    if (const auto& relay = best.winner()) {
        logger.trace("(New) best relay", field("sp_pk", (*relay)->key()));
    } else {
        logger.trace("No best relay, using default route");
    }
    best_relay_.store(best.winner().value_or(&default_route), std::memory_order_release);
}

SendRoute NodePeer::send_route(const UdpBindings& bindings, const SuperPeer& relay) const {
    const auto best = best_path();
    UdpSocketPtr socket = best ? udp_socket_for(bindings, best->local) : nullptr;

    // A direct send never falls back on the relay, and nearly every send pays for a new route.
    SendRoute route = socket ? SendRoute() : relay.relay_route(bindings);
    if (best) route.direct_addr = best->remote;
    route.direct_socket = std::move(socket);
    route.last_app_tx = last_app_tx_;
    if (const SessionKey* key = tx_key()) route.tx_key = *key;
    route.tx_short_id = tx_short_id();
    return route;
}

}  // namespace kelmora
