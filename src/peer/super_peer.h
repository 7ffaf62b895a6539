#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "peer/keyring.h"
#include "peer/path_map.h"
#include "peer/send_route.h"
#include "peer/tcp_path.h"
#include "runtime/blocking_pool.h"

namespace kelmora {

/// A rendezvous and relay server. It lives as long as its node, and any thread may use it.
class SuperPeer : public Keyring {
public:
    using Addrs = std::vector<SocketAddr>;

    static constexpr Millis kResolveTimeout{5000};

    SuperPeer(const Keyring& keys, std::string addr, std::uint16_t tcp_port)
        : Keyring(keys), addr_(std::move(addr)), tcp_port_(tcp_port) {}

    /// Host and UDP port, as the URL gave them.
    const std::string& addr() const { return addr_; }
    std::string tcp_addr() const;

    static Task<Result<Addrs, PeerError>> resolve_hostname(BlockingPool& pool, std::string addr);
    void set_resolved_addrs(Addrs addrs);

    /// Gives each binding a path to the first resolved address of its family.
    void add_paths(const UdpBindings& bindings);

    /// Spares stale paths from a current local address to a current resolved one: nothing could
    /// replace them, and their HELLOs are how we learn that UDP is back.
    void remove_stale_paths(NodeTime now, Millis hello_timeout, std::span<const IpAddr> local_ips);

    /// Reachable beats unreachable, and then the lower latency wins.
    void update_best_path(NodeTime now, Millis hello_timeout);
    bool has_best_path() const { return best_path_.load() != nullptr; }

    /// None also when the chosen path has been removed since.
    std::optional<PathMap::Entry> best_path() const;

    bool has_path_to(const SocketAddr& remote) const;

    /// The median of the path that relayed traffic takes, while that path is reachable.
    std::optional<Micros> relay_latency(NodeTime now, Millis hello_timeout) const;

    /// The best path, or without one all of them, as far as a binding serves them.
    std::vector<UdpHop> relay_udp_paths(const UdpBindings& bindings) const;

    /// A route through this super peer, with nothing of a recipient in it yet.
    SendRoute relay_route(const UdpBindings& bindings) const;

    bool tcp_connection_needed(NodeTime now, Millis hello_timeout, bool enforce_tcp) const;

    /// Puts a new `TcpPath` in place and returns its token.
    CancellationToken set_tcp_path();
    void remove_tcp_path() { tcp_path_.store(nullptr); }
    std::shared_ptr<TcpPath> tcp_path() const { return tcp_path_.load(); }

    /// Null unless a connection is up.
    std::shared_ptr<TcpWriter> tcp_stream() const;

    PathMap paths;

private:
    const std::string addr_;
    const std::uint16_t tcp_port_;
    AtomicCell<const Addrs> resolved_addrs_;
    AtomicCell<const PathKey> best_path_;
    AtomicCell<TcpPath> tcp_path_;
};

}  // namespace kelmora
