#include <thread>

#include "node/running_node.h"

namespace kelmora::test {
namespace {

using namespace std::chrono_literals;

class Overlay : public testing::TestWithParam<std::tuple<bool, std::string>> {};

TEST_P(Overlay, PayloadsGoRelayedAndThenDirectUnderTheShortHeader) {
    const auto& [armed, address] = GetParam();
    const TestSuperPeer super_peer({.ip = ip(address), .unite_interval = 1h});
    const auto opts = [&] {
        NodeOpts made = brisk_opts(super_peer.url());
        made.hello_timeout = {60'000};
        made.udp_addrs = {ip(address)};
        made.arm_messages = armed;
        return made;
    };
    const RunningNode alice(opts());
    const RunningNode bob(opts());
    ASSERT_TRUE(
        eventually([&] { return super_peer.knows(alice.key()) && super_peer.knows(bob.key()); }));

    ASSERT_TRUE(alice.node.send_to(bob.key(), bytes_of("relayed")));
    ASSERT_TRUE(eventually([&] { return bob.inbox().has(alice.key(), bytes_of("relayed")); }));
    EXPECT_EQ(super_peer.stats().apps(), 1U);
    EXPECT_EQ(super_peer.stats().unarmed_apps, armed ? 0U : 1U);

    // Too long for the public header, so it cannot pass any other way.
    const std::string longest(armed ? 1420 : 1468, 'x');
    EXPECT_TRUE(alice.reaches(bob, longest));
    EXPECT_TRUE(bob.reaches(alice, longest));
    EXPECT_EQ(super_peer.stats().apps(), 1U);
    EXPECT_EQ(super_peer.stats().unites, 1U);
}

INSTANTIATE_TEST_SUITE_P(ArmedAndNot, Overlay,
                         testing::Combine(testing::Bool(), testing::Values("127.0.0.1", "::1")));

TEST(SuperPeers, TheNearestIsChosenAndLeftWhenItDies) {
    std::optional<TestSuperPeer> near(std::in_place);
    TestSuperPeer far;
    far.set_faults({.delay = 200ms});
    const auto opts = [&] {
        NodeOpts made = brisk_opts(far.url() + " " + near->url());
        made.process_unites = false;
        return made;
    };
    const RunningNode alice(opts());
    const RunningNode bob(opts());
    const auto is_measured = [&](const auto& peer) {
        return peer->relay_latency(NodeTime::wall_clock(), {400}).has_value();
    };
    ASSERT_TRUE(eventually([&] {
        return std::ranges::all_of(alice.inner().super_peers, is_measured) &&
               alice.inner().default_route.load()->key() == near->key();
    }));
    EXPECT_TRUE(alice.reaches(bob, "by the near one"));
    EXPECT_GT(near->stats().apps(), 0U);

    near.reset();
    EXPECT_TRUE(alice.reaches(bob, "by the far one"));
    EXPECT_EQ(alice.inner().default_route.load()->key(), far.key());
}

TEST(Churn, SendsFromManyThreadsStayArmedAndIntactWhilePeersComeAndGo) {
    const TestSuperPeer super_peer({.unite_interval = 50ms});
    NodeOpts opts = brisk_opts(super_peer.url());
    opts.housekeeping_interval = {1};
    opts.hello_timeout = {3};
    opts.max_peers = 0;
    const RunningNode alice(opts, 4);
    const RunningNode bob(brisk_opts(super_peer.url()));
    ASSERT_TRUE(alice.reaches(bob, "x"));

    const auto come_and_go = [&] {
        const UniqueFd socket = bound_socket(SOCK_DGRAM, loopback());
        for (int i = 0; i < 150; ++i) {
            const HandPeer visitor(Identity::generate(), alice.key());
            send_datagram(socket, visitor.app(visitor.key().bytes), alice.addr());
            std::ignore = alice.node.send_to(visitor.key(), bytes_of("x"));
            send_datagram(socket, visitor.hello(NodeTime::wall_clock(), {1}), alice.addr());
        }
    };
    const auto keep_sending = [&] {
        for (std::size_t i = 0; i < 1500; ++i) {
            const auto sent = alice.node.send_to(bob.key(), Bytes(i % 1000, 'x'));
            EXPECT_TRUE(sent || sent.error() == NodeError::RelayFailed) << outcome(sent);
            if (i % 100 == 0) std::this_thread::sleep_for(5ms);  // Long enough to be pruned.
        }
    };
    std::array<std::jthread, 5>{std::jthread(come_and_go), std::jthread(come_and_go),
                                std::jthread(keep_sending), std::jthread(keep_sending),
                                std::jthread(keep_sending)};

    EXPECT_EQ(super_peer.stats().unarmed_apps, 0U);
    for (const auto& [sender, payload] : bob.inbox().messages()) {
        ASSERT_EQ(payload, Bytes(payload.size(), 'x'));
    }
    for (const auto& [sender, payload] : alice.inbox().messages()) {
        ASSERT_THAT(payload, testing::ElementsAreArray(sender.bytes));
    }
    EXPECT_TRUE(eventually(
        [&] { return alice.inner().peers.size() <= 2 && alice.inner().rx_short_ids.size() <= 2; }));
    EXPECT_TRUE(bob.reaches(alice, "still there"));
}

}  // namespace
}  // namespace kelmora::test
