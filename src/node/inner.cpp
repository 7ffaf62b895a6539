#include "node/inner.h"

namespace kelmora {

NodeInner::NodeInner(NodeOpts options, std::optional<AgreementKeyPair> agreement_keys,
                     SuperPeers all_super_peers, UdpBindings bound, std::uint16_t port,
                     CancellationToken token)
    : opts(std::move(options)),
      network_id(opts.super_peers.front().network_id),
      udp_port(port),
      root_token(std::move(token)),
      super_peers(std::move(all_super_peers)),
      peers(opts.max_peers),
      rx_short_ids(opts.max_peers),
      bindings(std::make_shared<const UdpBindings>(std::move(bound))),
      agreement_(std::move(agreement_keys)) {
    for (const auto& super_peer : super_peers)
        peers.try_insert(super_peer->key(), Peer(super_peer));

    // The map's order differs from process to process, which spreads new nodes over the relays.
    default_route = peers.entries().front().second.super_peer();
}

NodeTime NodeInner::now_us() {
    const NodeTime now = NodeTime::wall_clock();
    clock_us_.store(now, std::memory_order_release);
    return now;
}

NodeResult<Peer> NodeInner::find_or_enter(const PublicKey& key, std::optional<ProofOfWork> pow) {
    if (auto known = peers.find(key)) return std::move(*known);

    if (opts.max_peers != 0 && peers.size() >= opts.max_peers) {
        return fail(NodeError::PeersListCapacityExceeded, opts.max_peers);
    }
    // Before the key agreement, so that a stranger gets one hash out of us for free and no more.
    if (pow && !verify_pow(key, *pow, opts.min_pow_difficulty)) return fail(NodeError::InvalidPow);
    Keyring keys(key);
    const auto agreed = keys.agree_on_keys(agreement_);
    if (!agreed) return fail(NodeError::Peer, agreed.error());

    const ShortIdIndex::Claim claim = rx_short_ids.claim(key);
    auto peer = std::make_shared<NodePeer>(keys, pow ? PowState::Valid : PowState::Unchecked,
                                           claim.id(), clock_us(), *default_route);
    // If another thread has entered the key meanwhile, its peer stays and our id is swept.
    return peers.try_insert(key, Peer(std::move(peer))).value;
}

}  // namespace kelmora
