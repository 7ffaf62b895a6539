#include "message/hello.h"
#include "node/housekeeping/bindings.h"
#include "node/housekeeping/node_peer.h"
#include "node/housekeeping/prune.h"
#include "node/housekeeping/routes.h"
#include "node/still_node.h"

namespace kelmora::test {
namespace {

class Housekeeping : public StillNode {
protected:
    void visit_bob(NodeTime at) {
        ASSERT_TRUE(runtime.block_on(node_peer_housekeeping(*inner, *bobs_entry(), at)));
    }

    bool bob_survives(NodeTime at) {
        prune_peers(*inner, at);
        return bobs_entry() != nullptr;
    }

    static NodeTime after(NodeTime start, std::uint64_t seconds, int micros = 0) {
        return {start.us + seconds * 1'000'000 + static_cast<std::uint64_t>(micros)};
    }
};

TEST_F(Housekeeping, AnUnreachablePeerGoesOnceItIsOldEnoughAndItsIdAPassLater) {
    ASSERT_TRUE(from_bob(bob.app(payload)));
    const NodeTime created = bobs_entry()->created_at();
    const Bytes short_app = bob.short_app(bobs_entry()->rx_short_id(), payload);

    EXPECT_TRUE(bob_survives(after(created, 30, -1)));
    EXPECT_FALSE(bob_survives(after(created, 30)));
    EXPECT_EQ(outcome(from_bob(short_app)), "Short id received after peer removal");

    // Entered again before the old id has gone.
    ASSERT_TRUE(from_bob(bob.app(payload)));
    EXPECT_TRUE(bob_survives(created));
    EXPECT_EQ(inner->rx_short_ids.size(), 1U);
    EXPECT_EQ(inner->rx_short_ids.find(bobs_entry()->rx_short_id()), bob.key());
    EXPECT_TRUE(inner->peers.find(relay.key()));
}

TEST_F(Housekeeping, AReachablePeerGoesAfterSixtyIdleSeconds) {
    meet_bob();
    const NodeTime used = now();
    bobs_entry()->app_rx(used);
    bobs_entry()->paths.find(path_to_bob()).value()->ack_rx(after(used, 59), used);
    EXPECT_TRUE(bob_survives(after(used, 60, -1)));
    EXPECT_FALSE(bob_survives(after(used, 60)));
}

TEST_F(Housekeeping, ASendShieldsItsPeerUntilTheEndOfTheNextPass) {
    ASSERT_TRUE(node->send_to(bob.key(), payload));
    EXPECT_TRUE(bob_survives(after(now(), 999)));
    update_send_handles(*inner);
    EXPECT_FALSE(bob_survives(after(now(), 999)));
}

TEST_F(Housekeeping, APeerInUseIsProbedAndAnIdleOneLosesItsPaths) {
    meet_bob();
    const NodeTime used{now().us - 50'000'000};
    bobs_entry()->app_rx(used);
    bobs_entry()->relay_paths.try_insert(&super_peer(), std::make_shared<PathCell>());

    visit_bob(after(used, 60, -1));
    Bytes hello = receive_datagram(bob_socket).value().bytes;
    EXPECT_EQ(read<HelloNodePeerMessage>(hello, bob).short_id, bobs_entry()->rx_short_id());
    EXPECT_TRUE(bobs_entry()->relay_paths.snapshot().empty());
    EXPECT_EQ(bobs_entry()->tx_short_id(), kBobsShortId);

    visit_bob(after(used, 60));
    EXPECT_TRUE(is_silent(bob_socket) && is_silent(relay_socket));
    EXPECT_FALSE(bobs_entry()->best_path());
    EXPECT_FALSE(bobs_entry()->tx_short_id());
}

TEST_F(Housekeeping, WithoutALivePathAPeerIsProbedThroughTheSuperPeers) {
    meet_bob();
    const auto peer = bobs_entry();
    peer->app_rx(now());
    peer->set_rx_short_id({});
    const PathPtr reachable = peer->paths.find(path_to_bob()).value();
    peer->paths.clear();
    peer->paths.try_insert({loopback(1), local_addr(bob_socket)}, reachable);  // No such binding.
    peer->paths.try_insert(path_to_bob(), std::make_shared<PathCell>()).value->hello_tx({1});
    ASSERT_TRUE(from_relay(relay.ack(now())));

    visit_bob(now());
    EXPECT_TRUE(peer->paths.snapshot().empty());
    EXPECT_TRUE(is_silent(bob_socket));
    Bytes hello = receive_datagram(relay_socket).value().bytes;
    EXPECT_EQ(inner->rx_short_ids.find(read<HelloNodePeerMessage>(hello, bob).short_id), bob.key());
    EXPECT_TRUE(peer->relay_paths.find(&super_peer()).value()->load().unanswered_hello_since);
    EXPECT_FALSE(peer->tx_short_id());
}

TEST_F(Housekeeping, TheDefaultRouteIsTheNearestSuperPeerThatStillAnswers) {
    assemble([&](NodeOpts& opts) { opts.super_peers.push_back({"127.0.0.1:9", bob.key()}); });
    SuperPeer& near = *inner->super_peers[0];
    SuperPeer& far = *inner->super_peers[1];
    const auto answer = [&](SuperPeer& peer, NodeTime at, std::uint64_t latency_us) {
        peer.paths.snapshot().begin()->second->ack_rx(at, {at.us - latency_us});
        peer.update_best_path(at, inner->opts.hello_timeout);
    };
    const auto route_at = [&](NodeTime at) {
        update_default_route(*inner, at);
        return inner->default_route.load();
    };
    const NodeTime start = now();
    answer(near, start, 10);
    answer(far, after(start, 10), 5000);

    EXPECT_EQ(route_at(after(start, 30)), &near);
    EXPECT_EQ(route_at(after(start, 30, 1)), &far);
    EXPECT_EQ(route_at(after(start, 999)), &far);

    // With a TCP path, nothing else is measured.
    near.set_tcp_path();
    EXPECT_EQ(route_at(after(start, 10)), &far);
    near.tcp_path()->path.ack_rx(start, start);
    EXPECT_EQ(route_at(after(start, 10)), &near);
}

TEST_F(Housekeeping, BindingsFollowTheAddressesAndAreReplacedWhenTheyDie) {
    // No socket is bound at first, and none on an address of this machine's own.
    NodeOpts opts = inner->opts;
    opts.udp_addrs.clear();
    opts.udp_sockets = 2;
    inner = std::make_shared<NodeInner>(opts, alice.agreement_keys().value(), inner->super_peers,
                                        UdpBindings(), 0, CancellationToken());
    const auto update = [&](const std::vector<LocalAddr>& addrs) {
        update_udp_bindings(runtime, inner, addrs);
        return *inner->bindings.load();
    };
    const LocalAddr one{"lo", ip("127.0.0.5")};
    const LocalAddr other{"lo", ip("127.0.0.6")};

    const UdpBindings first = update({one, one, {"lo", ip("203.0.113.1")}});
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(log.count(LogLevel::Trace, "Bound UDP server"), 2U);  // The fixture's, and ours.
    EXPECT_EQ(log.count(LogLevel::Warn, "Failed to bind new UDP server"), 2U);
    EXPECT_TRUE(super_peer().paths.find({first[1]->local_addr, local_addr(relay_socket)}));
    EXPECT_EQ(update({one}), first);

    const UdpBindings second = update({other});
    EXPECT_TRUE(
        eventually([&] { return first[0]->reader_task_died && first[1]->reader_task_died; }));
    for (const auto& binding : second) binding->cancellation_token.cancel();

    const UdpBindings third = update({other});
    ASSERT_EQ(third.size(), 2U);
    third[0]->reader_task_died = third[1]->reader_task_died = true;  // And nobody has cancelled.

    const UdpBindings fourth = update({other});
    ASSERT_EQ(fourth.size(), 2U);
    EXPECT_TRUE(third[0]->cancellation_token.cancelled() && fourth[0] != third[0]);
    send_datagram(bob_socket, bob.app(payload), fourth[0]->local_addr);
    EXPECT_TRUE(eventually([&] { return inbox_of(*inner).has(bob.key(), payload); }));
    EXPECT_TRUE(update({}).empty());
}

}  // namespace
}  // namespace kelmora::test
