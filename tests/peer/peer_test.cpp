#include <gmock/gmock.h>

#include <future>

#include "message/public_header.h"
#include "peer/node_peer.h"
#include "peer/short_id_index.h"
#include "runtime/runtime.h"
#include "support/sockets.h"

namespace kelmora::test {
namespace {

constexpr NodeTime kStart{1'700'000'000'000'000};
constexpr Millis kTimeout{30'000};
constexpr NodeTime kAtTimeout{kStart.us + 30'000'000};
constexpr NodeTime kPastTimeout{kAtTimeout.us + 1};

PathPtr answered(NodeTime at, std::uint64_t latency_us) {
    auto path = std::make_shared<PathCell>();
    path->ack_rx(at, {at.us - latency_us});
    return path;
}

PathPtr unanswered(NodeTime since) {
    auto path = std::make_shared<PathCell>();
    path->hello_tx(since);
    return path;
}

PathKey key_to(std::uint16_t port) {
    return {loopback(1), loopback(port)};
}

Keyring unarmed(std::uint8_t name) {
    return Keyring(PublicKey{{name}});
}

TEST(Path, LatencyIsTheMedianOfTheFiveNewestSamples) {
    const std::vector<std::pair<std::vector<std::uint64_t>, std::uint64_t>> cases{
        {{300}, 300},
        {{100, 301}, 200},
        {{500, 100, 300}, 300},
        {{1, 2, 3, 4}, 2},
        {{1, 1, 1, 9, 9, 9}, 9}};
    for (const auto& [samples, median] : cases) {
        PathCell path;
        EXPECT_FALSE(path.load().median_latency());
        for (const std::uint64_t sample : samples) path.ack_rx(kStart, {kStart.us - sample});
        EXPECT_EQ(path.load().median_latency(), Micros(median));
    }
    PathCell from_the_future;
    from_the_future.ack_rx(kStart, kAtTimeout);
    EXPECT_EQ(from_the_future.load().median_latency(), Micros(0));
}

TEST(Path, TurnsStaleAndUnreachableJustAfterTheTimeout) {
    const PathPtr path = answered(kStart, 5);
    path->hello_tx(kStart);
    path->hello_tx(kAtTimeout);  // The older one counts.

    for (const NodeTime now : {NodeTime{1}, kAtTimeout}) {
        EXPECT_FALSE(path->load().is_stale(now, kTimeout));
        EXPECT_TRUE(path->load().is_reachable(now, kTimeout));
    }
    EXPECT_TRUE(path->load().is_stale(kPastTimeout, kTimeout));
    EXPECT_FALSE(path->load().is_reachable(kPastTimeout, kTimeout));

    path->ack_rx(kPastTimeout, kStart);
    EXPECT_FALSE(path->load().is_stale({UINT64_MAX}, kTimeout));
}

TEST(Path, AHugeTimeoutNeitherWrapsNorMakesASilentPathReachable) {
    for (const Millis huge : {Millis{UINT64_MAX}, Millis{UINT64_MAX / 1000 + 1}}) {
        EXPECT_FALSE(unanswered(kStart)->load().is_stale(kPastTimeout, huge));
        EXPECT_FALSE(unanswered(kStart)->load().is_reachable(kStart, huge));
        EXPECT_TRUE(answered(kStart, 5)->load().is_reachable(kPastTimeout, huge));
    }
}

class NodePeerTest : public testing::Test {
protected:
    SuperPeer fallback{unarmed(1), "a:1", 443};
    NodePeer peer{unarmed(9), PowState::Valid, {1}, kStart, fallback};
};

TEST_F(NodePeerTest, TheFastestPathStaysBestUntilItIsStale) {
    peer.paths.try_insert(key_to(1), unanswered(kAtTimeout));
    peer.paths.try_insert(key_to(2), answered(kAtTimeout, 80));
    peer.paths.try_insert(key_to(3), answered(kAtTimeout, 80));
    peer.paths.try_insert(key_to(4), answered({1000}, 5)).value->hello_tx(kStart);

    peer.remove_stale_paths(kAtTimeout, kTimeout);
    EXPECT_EQ(peer.best_path(), key_to(4));
    peer.remove_stale_paths(kPastTimeout, kTimeout);
    EXPECT_EQ(peer.best_path(), key_to(2));
    EXPECT_EQ(peer.paths.snapshot().size(), 3U);
    peer.clear_paths();
    EXPECT_FALSE(peer.best_path());
}

TEST_F(NodePeerTest, TheBestRelayIsTheFastestThatStillAnswers) {
    const SuperPeer fast(unarmed(2), "b:1", 443);
    const SuperPeer slow(unarmed(3), "c:1", 443);
    peer.relay_paths.try_insert(&slow, answered(kAtTimeout, 900));
    peer.relay_paths.try_insert(&fast, answered(kStart, 10));
    EXPECT_FALSE(peer.reachable(kAtTimeout, kTimeout));

    const auto best_at = [&](NodeTime now) {
        peer.update_best_relay(now, kTimeout, fallback);
        return &peer.best_relay();
    };
    EXPECT_EQ(best_at(kAtTimeout), &fast);
    EXPECT_EQ(best_at(kPastTimeout), &slow);
    EXPECT_EQ(best_at({UINT64_MAX}), &fallback);
}

class SuperPeerTest : public testing::Test {
protected:
    void bind(const char* literal) {
        bindings.push_back(std::make_shared<UdpBinding>(CancellationToken(),
                                                        bind_socket({ip(literal)}, "").value()));
    }

    std::vector<SocketAddr> relay_targets() const {
        std::vector<SocketAddr> targets;
        for (const UdpHop& hop : peer.relay_udp_paths(bindings)) targets.push_back(hop.remote);
        return targets;
    }

    SuperPeer peer{unarmed(1), "relay:1", 443};
    UdpBindings bindings;
};

TEST_F(SuperPeerTest, EachBindingGetsOnePathAndRelayingNarrowsToTheBest) {
    bind("127.0.0.1");
    bind("::1");
    const SocketAddr v6{ip("::1"), 9};
    peer.set_resolved_addrs({loopback(7), loopback(8), v6});
    peer.add_paths(bindings);
    peer.add_paths(bindings);
    EXPECT_THAT(relay_targets(), testing::ElementsAre(loopback(7), v6));

    const PathPtr by_v4 = peer.paths.find({bindings[0]->local_addr, loopback(7)}).value();
    const PathPtr by_v6 = peer.paths.find({bindings[1]->local_addr, v6}).value();
    by_v4->ack_rx(kStart, {kStart.us - 9});
    by_v6->ack_rx(kStart, {kStart.us - 8});
    peer.update_best_path(kStart, kTimeout);
    EXPECT_THAT(relay_targets(), testing::ElementsAre(v6));

    // Reachable and slow beats unreachable and fast.
    by_v6->ack_rx(kAtTimeout, kStart);
    peer.update_best_path(kPastTimeout, kTimeout);
    EXPECT_THAT(relay_targets(), testing::ElementsAre(v6));

    bindings.pop_back();
    EXPECT_THAT(relay_targets(), testing::IsEmpty());
    remove_unbound_paths(peer.paths, bindings);
    EXPECT_THAT(relay_targets(), testing::ElementsAre(loopback(7)));
}

TEST_F(SuperPeerTest, AStalePathCallsForTcpAndStaysWhileBothItsEndsAreCurrent) {
    EXPECT_TRUE(peer.tcp_connection_needed(kStart, kTimeout, false));
    peer.set_resolved_addrs({loopback(7)});
    peer.paths.try_insert(key_to(7), unanswered(kStart));
    peer.paths.try_insert(key_to(8), unanswered(kStart));
    EXPECT_FALSE(peer.tcp_connection_needed(kAtTimeout, kTimeout, false));
    EXPECT_TRUE(peer.tcp_connection_needed(kAtTimeout, kTimeout, true));
    EXPECT_TRUE(peer.tcp_connection_needed(kPastTimeout, kTimeout, false));
    peer.set_tcp_path();
    EXPECT_FALSE(peer.tcp_connection_needed(kPastTimeout, kTimeout, true));

    peer.remove_stale_paths(kPastTimeout, kTimeout, std::array{ip("127.0.0.1")});
    EXPECT_EQ(peer.paths.snapshot().size(), 1U);
    EXPECT_EQ(peer.best_path().value().first, key_to(7));
    peer.remove_stale_paths(kPastTimeout, kTimeout, {});
    EXPECT_FALSE(peer.has_best_path());
}

TEST(SuperPeer, TcpGoesToTheSameHost) {
    for (const auto& [addr, tcp_addr] : {std::pair{"192.0.2.10:22527", "192.0.2.10:443"},
                                         {"relay", "relay:443"},
                                         {"[2001:db8::1]:22527", "[2001:db8::1]:443"}}) {
        EXPECT_EQ(SuperPeer(unarmed(1), addr, 443).tcp_addr(), tcp_addr);
    }
}

TEST(SuperPeer, ALookupThatGetsNoAnswerTimesOut) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future();
    Runtime runtime(1);
    for (std::size_t i = 0; i < BlockingPool::kMaxThreads; ++i) {
        EXPECT_TRUE(
            runtime.blocking_pool().submit({[=] { released.wait(); }, [] { return false; }}));
    }
    const auto addrs =
        runtime.block_on(SuperPeer::resolve_hostname(runtime.blocking_pool(), "localhost:1"));
    release.set_value();
    ASSERT_FALSE(addrs);
    EXPECT_EQ(
        to_string(addrs.error()),
        "Timeout of 5000 ms exceeded while attempting to resolve super peer host localhost:1");
}

TEST(ShortIdIndex, DrawsAgainForZeroTheMagicNumberAndAnIdInUse) {
    ShortIdIndex index(16);
    const std::array<ShortId, 5> draws{{{7}, {0}, ShortId::from(kMagicNumber.bytes), {7}, {8}}};
    std::size_t drawn = 0;
    const auto draw = [&] { return draws.at(drawn++); };

    EXPECT_EQ(index.claim(PublicKey{{1}}, draw).id(), ShortId{7});
    EXPECT_EQ(index.claim(PublicKey{{2}}, draw).id(), ShortId{8});
    EXPECT_EQ(index.find({7}), PublicKey{{1}});
    EXPECT_EQ(index.size(), 2U);
}

TEST(ShortIdIndex, ASweepSparesTheCurrentIdAndOneWhosePeerIsBeingEntered) {
    ShortIdIndex index(16);
    const PublicKey known{{1}};
    const ShortId former = index.claim(known).id();
    const ShortId current = index.claim(known).id();
    const auto current_id_of = [&](const PublicKey& key) {
        return key == known ? current : ShortId{};
    };
    {
        const auto entering = index.claim(PublicKey{{2}});
        index.sweep(current_id_of);
        EXPECT_TRUE(index.find(entering.id()));
        EXPECT_FALSE(index.find(former));
    }
    EXPECT_THAT(index.sweep(current_id_of), testing::ElementsAre(PublicKey{{2}}));
    EXPECT_EQ(index.find(current), known);
}

}  // namespace
}  // namespace kelmora::test
