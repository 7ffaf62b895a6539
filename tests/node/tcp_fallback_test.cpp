#include <future>

#include "node/housekeeping/pass.h"
#include "node/running_node.h"
#include "support/process.h"

namespace kelmora::test {
namespace {

using namespace std::chrono_literals;

NodeOpts over_tcp(NodeOpts opts) {
    opts.enforce_tcp = true;
    opts.udp_sockets = 0;
    return opts;
}

bool is_connected(const RunningNode& node) {
    return std::ranges::all_of(node.inner().super_peers,
                               [](const auto& peer) { return peer->tcp_stream() != nullptr; });
}

/// A host's thread that sends until a send fails.
struct Flood {
    explicit Flood(const SendHandlePtr& handle)
        : failure(std::async(std::launch::async, [this, handle] {
              NodeResult<> sent;
              for (; count < 100'000 && sent; ++count) sent = handle->send(Bytes(1300));
              return outcome(sent);
          })) {}

    [[nodiscard]] bool fills_the_link() const {
        return eventually([&] {
            const int before = count;
            return failure.wait_for(200ms) == std::future_status::timeout && before > 0 &&
                   count == before;
        });
    }

    std::atomic<int> count = 0;
    std::future<std::string> failure;
};

class TcpFallback : public testing::TestWithParam<std::string> {};

TEST_P(TcpFallback, TakesOverWhileUdpIsBlockedAndIsReleasedWhenItReturns) {
    TestSuperPeer super_peer({.ip = ip(GetParam())});
    super_peer.set_faults({.udp_deaf = true});
    const auto opts = [&] {
        NodeOpts made = brisk_opts(super_peer.url());
        made.udp_addrs = {ip(GetParam())};
        return made;
    };
    const RunningNode alice(opts());
    const RunningNode bob(opts());
    EXPECT_TRUE(alice.reaches(bob, "over TCP"));
    EXPECT_TRUE(bob.reaches(alice, "and back"));
    EXPECT_EQ(super_peer.stats().udp_apps, 0U);

    // Probes and their answers are relayed over the connections too.
    EXPECT_TRUE(eventually([&] {
        std::ignore = alice.node.send_to(bob.key(), {});
        const auto peer = node_peer_of(alice.inner(), bob.key());
        const auto path = peer ? peer->relay_paths.find(alice.inner().default_route) : std::nullopt;
        return path && (*path)->load().last_ack_rx;
    }));

    super_peer.set_faults({});
    EXPECT_TRUE(eventually([&] { return super_peer.stats().open_connections == 0; }));
    EXPECT_TRUE(alice.reaches(bob, "over UDP"));
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, TcpFallback, testing::Values("127.0.0.1", "::1"));

TEST(TcpConnection, EndsForEachReasonWithItsErrorAndIsMadeAgain) {
    const LogCapture log;
    TestSuperPeer super_peer;
    super_peer.set_faults({.tcp_deaf = true});  // So that no ACK gets in between.
    const RunningNode node(over_tcp(brisk_opts(super_peer.url())));

    const std::vector<std::tuple<Bytes, bool, std::string>> cases{
        {{0, 0}, false, "Error processing segment: Message error: Public header conversion failed"},
        {{0, 9, 1}, true, "Error receiving segment: bytes remaining on stream"},
    };
    std::size_t connections = 1;
    for (const auto& [bytes, then_closes, error] : cases) {
        ASSERT_TRUE(
            eventually([&] { return super_peer.stats().accepted_connections == connections; }));
        super_peer.inject(bytes);
        if (then_closes) super_peer.close_connections();
        EXPECT_TRUE(eventually([&] { return log.saw(LogLevel::Error, error); })) << error;
        ++connections;
    }

    // A clean end is an error without words.
    ASSERT_TRUE(eventually([&] { return super_peer.stats().accepted_connections == connections; }));
    super_peer.close_connections();
    ASSERT_TRUE(eventually([&] { return super_peer.stats().accepted_connections > connections; }));
    EXPECT_TRUE(std::ranges::any_of(log.records(), [](const LogRecord& record) {
        return record.level == LogLevel::Error && record.message.empty();
    }));
}

TEST(TcpConnection, AFailedWriteFailsTheSendAndEndsOnlyTheConnectionWrittenTo) {
    const std::array<TestSuperPeer, 2> super_peers{TestSuperPeer(), TestSuperPeer()};
    NodeOpts opts = over_tcp(one_pass_opts(super_peers[0].url() + " " + super_peers[1].url()));
    opts.mtu = 100'000;
    const RunningNode node(opts);
    ASSERT_TRUE(eventually([&] { return is_connected(node); }));

    const SuperPeers& relays = node.inner().super_peers;
    const PublicKey recipient = Identity::generate().public_key;
    const SendHandlePtr handle = node.node.send_handle(recipient).value();
    const bool first_is_used = handle->route()->relay == relays[0]->key();
    SuperPeer& used = *relays[first_is_used ? 0 : 1];
    const SuperPeer& other = *relays[first_is_used ? 1 : 0];
    const SendRoute route = *handle->route();
    const auto send_by_it = [&](std::size_t size) {
        const SendHandle pinned(node.node.inner(), recipient, route);
        return outcome(pinned.send(Bytes(size)));
    };
    node.inner().default_route = &other;

    const auto failure =
        fmt::format("Failed to relay message for {} via {}", recipient, used.key());
    EXPECT_EQ(send_by_it(70'000), failure);
    ASSERT_TRUE(eventually([&] { return used.tcp_path() == nullptr; }));
    EXPECT_FALSE(other.tcp_path()->token.cancelled());

    const CancellationToken newer = used.set_tcp_path();
    EXPECT_EQ(send_by_it(10), failure);
    EXPECT_FALSE(newer.cancelled());
}

TEST(TcpConnection, OneThatIsFullIsStillReadAndIsReleasedInTheSecondPassAfterUdpReturns) {
    const LogCapture log;
    TestSuperPeer super_peer;
    const RunningNode bob(one_pass_opts(super_peer.url()));
    ASSERT_TRUE(eventually([&] { return super_peer.knows(bob.key()); }));

    super_peer.set_faults({.udp_deaf = true, .stalled = true});
    RunningNode alice(one_pass_opts(super_peer.url()));
    ASSERT_TRUE(
        eventually([&] { return log.count(LogLevel::Trace, "Finished housekeeping") == 2; }));
    const auto pass = [&] {
        EXPECT_TRUE(alice.runtime.block_on(housekeeping(alice.runtime, alice.node.inner())));
    };
    SuperPeer& relay = *alice.inner().super_peers.front();
    relay.paths.clear();  // As good as stale.
    pass();
    ASSERT_TRUE(eventually([&] { return is_connected(alice); }));

    const SendHandlePtr handle = alice.node.send_handle(bob.key()).value();
    Flood flood(handle);
    EXPECT_TRUE(flood.fills_the_link());

    const HandPeer carol(Identity::generate(), alice.key());
    const Bytes payload = bytes_of("behind a HELLO whose ACK has to wait");
    super_peer.inject(encode_frame(relayed(carol.hello(NodeTime::wall_clock()))).value());
    super_peer.inject(encode_frame(relayed(carol.app(payload))).value());
    EXPECT_TRUE(eventually([&] { return alice.inbox().has(carol.key(), payload); }));

    super_peer.set_faults({.stalled = true});
    pass();
    EXPECT_TRUE(
        eventually([&] { return any_reachable(relay.paths, NodeTime::wall_clock(), {30'000}); }));
    const SendHandle unrefreshed(alice.node.inner(), bob.key(), *handle->route());
    pass();
    if (flood.failure.wait_for(kPatience) == std::future_status::timeout) {
        ADD_FAILURE() << "the send still waits";
        super_peer.reset_connections();
    }
    EXPECT_THAT(flood.failure.get(), testing::StartsWith("Failed to relay message"));

    // The next send may come before the connection's task has ended, or the pass.
    EXPECT_TRUE(unrefreshed.send(bytes_of("next")));
    EXPECT_TRUE(eventually([&] { return bob.inbox().has(alice.key(), bytes_of("next")); }));
}

TEST(Shutdown, EndsAWriteToASuperPeerThatHasStoppedReading) {
    TestSuperPeer super_peer;
    super_peer.set_faults({.stalled = true});
    std::optional<RunningNode> node(over_tcp(brisk_opts(super_peer.url())));
    ASSERT_TRUE(eventually([&] { return is_connected(*node); }));
    const std::weak_ptr<NodeInner> state = node->node.inner();

    Flood flood(node->node.send_handle(Identity::generate().public_key).value());
    EXPECT_TRUE(flood.fills_the_link());

    node.reset();
    EXPECT_THAT(flood.failure.get(), testing::AnyOf(testing::StartsWith("Failed to relay message"),
                                                    testing::StartsWith("Send handle is closed")));
    EXPECT_TRUE(state.expired());
}

TEST(Shutdown, EndsAConnectThatHangs) {
    // With its backlog taken, a listener lets further SYNs go unanswered.
    const UniqueFd listener = bound_socket(SOCK_STREAM, loopback(), 0);
    const UniqueFd squatter(::socket(AF_INET, SOCK_STREAM, 0));
    const NativeAddr addr(local_addr(listener));
    ASSERT_EQ(::connect(squatter.get(), addr.get(), addr.size()), 0);

    const LogCapture log;
    const auto descriptors = descriptor_count();
    {
        const RunningNode node(over_tcp(
            brisk_opts(fmt::format("udp://127.0.0.1:9?publicKey={}&tcpPort={}",
                                   Identity::generate().public_key, local_addr(listener).port))));
        ASSERT_TRUE(eventually([&] {
            return log.saw(LogLevel::Trace, "Connect to super peer") &&
                   log.count(LogLevel::Trace, "Finished housekeeping") > 3;
        }));
        EXPECT_FALSE(is_connected(node));
    }
    EXPECT_EQ(log.count(LogLevel::Trace, "TcpPathGuard dropped"), 1U);
    EXPECT_EQ(descriptor_count(), descriptors);
}

}  // namespace
}  // namespace kelmora::test
