#include "peer/super_peer.h"

#include <algorithm>
#include <utility>

#include "base/cheapest.h"
#include "base/log.h"
#include "net/resolver.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::peer::super_peer"};

template <class Range, class Value>
bool contains(const Range& range, const Value& value) {
    return std::ranges::find(range, value) != range.end();
}

}  // namespace

std::string SuperPeer::tcp_addr() const {
    const std::size_t bracket = addr_.starts_with('[') ? addr_.find(']') : 0;
    return fmt::format("{}:{}", addr_.substr(0, addr_.find(':', bracket)), tcp_port_);
}

Task<Result<SuperPeer::Addrs, PeerError>> SuperPeer::resolve_hostname(BlockingPool& pool,
                                                                      std::string addr) {
    logger.trace("Resolve hostname {}", addr);
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kResolveTimeout.count);
    std::optional<Lookup> answer = co_await lookup_host(pool, addr, deadline);

    if (!answer) {
        logger.warn("Timeout of {} ms exceeded while attempting to resolve hostname {}",
                    kResolveTimeout.count, addr);
        co_return fail(PeerError::ResolveTimeout, kResolveTimeout.count, addr);
    }
    Lookup& addrs = *answer;
    if (!addrs) {
        logger.warn("Failed to resolve hostname {}: {}", addr, addrs.error());
        co_return fail(PeerError::LookupFailed, addr, addrs.error());
    }
    logger.trace("Resolved hostname {} to {}", addr, Listed(*addrs));
    if (addrs->empty()) co_return fail(PeerError::EmptyResolve);
    co_return std::move(*addrs);
}

void SuperPeer::set_resolved_addrs(Addrs addrs) {
    resolved_addrs_.store(std::make_shared<const Addrs>(std::move(addrs)));
}

void SuperPeer::add_paths(const UdpBindings& bindings) {
    const auto resolved = resolved_addrs_.load();
    if (!resolved) return;
    for (const auto& binding : bindings) {
        const SocketAddr& local = binding->local_addr;
        const auto remote = std::ranges::find(*resolved, local.family(), &SocketAddr::family);
        if (remote == resolved->end()) continue;

        const PathKey key{local, *remote};
        if (paths.try_insert(key, std::make_shared<PathCell>()).inserted) {
            logger.trace("Add new path {} to super peer", key);
        }
    }
}

void SuperPeer::remove_stale_paths(NodeTime now, Millis hello_timeout,
                                   std::span<const IpAddr> local_ips) {
    const auto resolved = resolved_addrs_.load();
    const auto removed = paths.erase_if([&](const PathKey& key, const PathPtr& path) {
        const bool current =
            resolved && contains(*resolved, key.remote) && contains(local_ips, key.local.ip);
        return !current && path->load().is_stale(now, hello_timeout);
    });
    for (const auto& [key, path] : removed) logger.trace("Remove stale path", field("path", key));
    update_best_path(now, hello_timeout);
}

void SuperPeer::update_best_path(NodeTime now, Millis hello_timeout) {
    Cheapest<PathKey, std::pair<bool, Micros>> best;
    for (const auto& [key, cell] : paths.snapshot()) {
        const Path path = cell->load();
        best.offer(key, std::pair(!path.is_reachable(now, hello_timeout),
                                  path.median_latency().value_or(Micros::max())));
    }
    const auto& winner = best.winner();
    best_path_.store(winner ? std::make_shared<const PathKey>(*winner) : nullptr);
}

std::optional<PathMap::Entry> SuperPeer::best_path() const {
    const auto key = best_path_.load();
    const auto path = key ? paths.find(*key) : std::nullopt;
    if (!path) return std::nullopt;
    return PathMap::Entry(*key, *path);
}

bool SuperPeer::has_path_to(const SocketAddr& remote) const {
    return std::ranges::any_of(paths.snapshot(), [&](const PathMap::Entry& entry) {
        return entry.first.remote == remote;
    });
}

std::optional<Micros> SuperPeer::relay_latency(NodeTime now, Millis hello_timeout) const {
    Path measured;
    if (const auto tcp = tcp_path()) {
        measured = tcp->path.load();
    } else if (const auto best = best_path()) {
        measured = best->second->load();
    }
    return measured.is_reachable(now, hello_timeout) ? measured.median_latency() : std::nullopt;
}

std::vector<UdpHop> SuperPeer::relay_udp_paths(const UdpBindings& bindings) const {
    std::vector<UdpHop> hops;
    const auto add = [&](const PathKey& key) {
        if (auto socket = udp_socket_for(bindings, key.local)) {
            hops.push_back({key.remote, std::move(socket)});
        }
    };
    if (const auto best = best_path()) {
        add(best->first);
    } else {
        for (const auto& [key, path] : paths.snapshot()) add(key);
    }
    return hops;
}

SendRoute SuperPeer::relay_route(const UdpBindings& bindings) const {
    SendRoute route;
    route.relay = key();
    route.relay_udp_paths = relay_udp_paths(bindings);
    route.relay_stream = tcp_stream();
    return route;
}

bool SuperPeer::tcp_connection_needed(NodeTime now, Millis hello_timeout, bool enforce_tcp) const {
    if (tcp_path()) {
        logger.trace("TCP connection should not be established because TCP is already established");
        return false;
    }
    if (enforce_tcp) {
        logger.trace("TCP connection should be established because TCP is enforced");
        return true;
    }
    const bool all_stale = std::ranges::all_of(paths.snapshot(), [&](const PathMap::Entry& entry) {
        return entry.second->load().is_stale(now, hello_timeout);
    });
    if (all_stale) {
        logger.trace("TCP connection should be established because all UDP paths are stale");
    }
    return all_stale;
}

CancellationToken SuperPeer::set_tcp_path() {
    const auto path = std::make_shared<TcpPath>();
    tcp_path_.store(path);
    return path->token;
}

std::shared_ptr<TcpWriter> SuperPeer::tcp_stream() const {
    const auto path = tcp_path();
    return path ? path->stream() : nullptr;
}

}  // namespace kelmora
