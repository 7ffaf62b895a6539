#include "message/ack.h"
#include "message/app.h"
#include "message/hello.h"
#include "node/node_peer_handlers.h"
#include "node/still_node.h"

namespace kelmora::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

using Dispatch = StillNode;

TEST_F(Dispatch, DeliversUnderEitherHeader) {
    ASSERT_EQ(outcome(from_relay(relayed(bob.app(payload)))), "ok");
    EXPECT_FALSE(bobs_entry()->is_idle(now()));
    bobs_entry()->clear_app_counters();
    ASSERT_EQ(outcome(from_bob(bob.short_app(bobs_entry()->rx_short_id(), {}))), "ok");
    EXPECT_THAT(inbox_of(*inner).messages(),
                ElementsAre(Inbox::Message(bob.key(), payload), Inbox::Message(bob.key(), {})));
    EXPECT_FALSE(bobs_entry()->is_idle(now()));
}

TEST_F(Dispatch, RefusesEachKindOfBadPacketWithItsReason) {
    meet_bob();
    const auto changed = [&](auto change) {
        HandPeer other = bob;
        change(other);
        return other.app(payload);
    };
    Bytes tampered = bob.short_app(bobs_entry()->rx_short_id(), payload);
    tampered.back() ^= 1;
    const HandPeer unarmed_relay(relay.id, alice.public_key, false);
    const std::string unarmed = "Received an unarmed message where an armed message was expected";

    const std::vector<std::pair<Bytes, std::string>> cases{
        {{}, "Message error: Public header conversion failed"},
        {{1, 2, 3}, "Message error: Public header conversion failed"},
        {changed([](HandPeer& p) { p.network_id = {-1}; }), "Message from other network: -1"},
        {changed([](HandPeer& p) { p.recipient = p.key(); }), "Message invalid recipient"},
        {changed([](HandPeer& p) { p.keys.reset(); }), unarmed},
        {unarmed_relay.unite(bob.key(), {}), unarmed},
        {changed([](HandPeer& p) { p.keys->tx = p.keys->rx; }), "Message error: Decrypt failed"},
        {tampered, "Message error: Decrypt failed: Invalid tag"},
        {bob.packet(MessageType::HELLO, {payload}), "Message error: HELLO message conversion"},
        {bob.unite(bob.key(), {}), "Unexpected message type UNITE"},
        {relay.app(payload), "Unexpected message type APP"},
        {relay.hello(now()), "Unexpected message type HELLO"},
        {bob.hello({1}), "HELLO time too old: "},
        {bob.ack({1}), "ACK time too old: "},
    };
    for (const auto& [packet, reason] : cases) {
        EXPECT_THAT(outcome(from_bob(packet)), StartsWith(reason));
    }
    EXPECT_THAT(inbox_of(*inner).messages(), IsEmpty());
    EXPECT_TRUE(bobs_entry()->best_path());
}

TEST_F(Dispatch, AForgedProofOfWorkChangesNothing) {
    HandPeer forger(bob.id, alice.public_key, false);
    forger.id.pow = {0};
    EXPECT_EQ(outcome(from_bob(forger.app(payload))), "Invalid proof of work");
    EXPECT_EQ(inner->peers.size(), 1U);
    EXPECT_EQ(inner->rx_short_ids.size(), 0U);

    ASSERT_EQ(outcome(node->send_to(bob.key(), payload)), "ok");
    EXPECT_EQ(outcome(from_bob(forger.app(payload))), "Invalid proof of work");
    EXPECT_EQ(bobs_entry()->pow_state(), PowState::Unchecked);
    Bytes sent = receive_datagram(relay_socket).value().bytes;
    EXPECT_THAT(read<AppMessage>(sent, bob).payload, testing::ElementsAreArray(payload));

    EXPECT_EQ(outcome(from_bob(bob.app(payload))), "ok");
    bob.id.pow = {0};  // The verdict is not made again.
    EXPECT_EQ(outcome(from_bob(bob.app(payload))), "ok");
}

TEST_F(Dispatch, WithArmingOffCiphertextIsNotTakenForAPayload) {
    assemble([](NodeOpts& opts) { opts.arm_messages = false; });
    EXPECT_EQ(from_bob(bob.app(payload)).error(), NodeError::ArmedWhereUnarmedExpected);
    EXPECT_EQ(from_relay(relay.ack(now())).error(), NodeError::ArmedWhereUnarmedExpected);
    EXPECT_THAT(inbox_of(*inner).messages(), IsEmpty());
}

TEST_F(Dispatch, AFullTableTurnsAwayOnlyStrangers) {
    assemble([](NodeOpts& opts) { opts.max_peers = 2, opts.min_pow_difficulty = 0; });
    const HandPeer stranger(Identity::generate(), alice.public_key);
    EXPECT_EQ(outcome(from_bob(bob.app(payload))), "ok");
    EXPECT_EQ(outcome(from_bob(stranger.app(payload))), "Peers list capacity (2) exceeded");
    EXPECT_EQ(outcome(node->send_to(stranger.key(), payload)), "Peers list capacity (2) exceeded");
    EXPECT_EQ(outcome(from_bob(bob.app(payload))), "ok");
}

TEST_F(Dispatch, ADirectHelloFromANewAddressIsAnsweredAndReturned) {
    const NodeTime ahead{now().us + 1'000'000'000};
    auto replies = from_bob(bob.hello(ahead, kBobsShortId)).value().udp;
    ASSERT_EQ(replies.size(), 2U);
    for (const UdpReply& reply : replies) EXPECT_EQ(reply.dst, local_addr(bob_socket));
    EXPECT_EQ(read<AckMessage>(replies[0].bytes, bob).time, ahead);
    EXPECT_EQ(read<HelloNodePeerMessage>(replies[1].bytes, bob).short_id,
              bobs_entry()->rx_short_id());
    EXPECT_TRUE(bobs_entry()->paths.find(path_to_bob()).value()->load().unanswered_hello_since);

    EXPECT_EQ(from_bob(bob.hello(now())).value().udp.size(), 1U);
    EXPECT_EQ(bobs_entry()->tx_short_id(), kBobsShortId);
    EXPECT_FALSE(bobs_entry()->best_path());

    ASSERT_TRUE(from_bob(bob.ack(now())));
    EXPECT_EQ(bobs_entry()->best_path(), path_to_bob());
}

TEST_F(Dispatch, RelayedHellosAndAcksTouchOnlyRelayPaths) {
    const auto replies = from_relay(relayed(bob.hello(now()))).value().udp;
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].dst, local_addr(relay_socket));

    ASSERT_TRUE(from_relay(relayed(bob.ack(now()))));
    EXPECT_TRUE(log.saw(LogLevel::Warn, "Received relayed ACK from non-super peer"));
    const auto path =
        bobs_entry()->relay_paths.try_insert(&super_peer(), std::make_shared<PathCell>());
    ASSERT_TRUE(from_relay(relayed(bob.ack(now()))));
    EXPECT_TRUE(path.value->load().last_ack_rx);
    EXPECT_TRUE(bobs_entry()->paths.snapshot().empty());
}

TEST_F(Dispatch, AHelloMayBeExactlyAsOldAsTheLimit) {
    meet_bob();
    Bytes packet = bob.hello({});
    const PublicHeader header = PublicHeader::parse(packet).value().header;
    const Arrival arrival{.src = local_addr(bob_socket), .binding = &binding(), .scratch = scratch};
    const auto at_age = [&](std::uint64_t us) {
        return outcome(
            on_node_peer_hello(*inner, arrival, *bobs_entry(), header, {{5}, {}}, {5 + us}));
    };
    EXPECT_EQ(at_age(300'000'000), "ok");
    EXPECT_EQ(at_age(300'000'001), "HELLO time too old: 300000 ms");
}

TEST_F(Dispatch, AnMtuTooSmallForTheAckFailsTheHello) {
    assemble([](NodeOpts& opts) { opts.mtu = 134; });
    EXPECT_THAT(outcome(from_bob(bob.hello(now()))),
                StartsWith("Message error: Build ACK message"));
}

TEST_F(Dispatch, ASuperPeersAckOfAnyAgeOpensThePathItCameBy) {
    const UniqueFd elsewhere = bound_socket(SOCK_DGRAM, loopback());
    ASSERT_TRUE(from(elsewhere, relay.ack({1})));
    EXPECT_EQ(super_peer().best_path().value().first.remote, local_addr(elsewhere));
}

TEST_F(Dispatch, ReplaysFromEverNewAddressesStopOpeningPaths) {
    meet_bob();
    const auto replay = [&](const Bytes& packet, std::uint16_t ports) {
        for (std::uint16_t port = 1; port <= ports; ++port) {
            Bytes copy = packet;
            const Arrival arrival{
                .src = {ip("127.0.0.9"), port}, .binding = &binding(), .scratch = scratch};
            ASSERT_EQ(outcome(process_packet(*inner, copy, arrival)), "ok");
        }
    };
    replay(bob.hello(now()), 600);
    replay(relay.ack({1}), 600);
    EXPECT_EQ(bobs_entry()->paths.snapshot().size(), 512U);
    EXPECT_EQ(super_peer().paths.snapshot().size(), 512U);

    // The paths that were there first go on working.
    EXPECT_EQ(from_bob(bob.hello(now())).value().udp.size(), 1U);
    ASSERT_TRUE(from_relay(relay.ack(now())));
    EXPECT_EQ(super_peer().best_path().value().first.remote, local_addr(relay_socket));
}

TEST_F(Dispatch, AUniteReplacesAKnownPeersPathsWithProbesFromEachSocket) {
    assemble(
        [](NodeOpts& opts) { opts.udp_addrs = {ip("127.0.0.1"), ip("127.0.0.2"), ip("::1")}; });
    const Endpoints endpoints{{ip("127.0.0.9"), 4000}, {ip("::1"), 4001}, {ip("127.0.0.8"), 0}};
    EXPECT_TRUE(from_relay(relay.unite(bob.key(), endpoints)).value().empty());
    EXPECT_TRUE(from_relay(relay.unite(relay.key(), endpoints)).value().empty());
    EXPECT_FALSE(bobs_entry());

    meet_bob();
    auto probes = from_relay(relay.unite(bob.key(), endpoints)).value().udp;
    std::vector<std::string> ways;
    for (UdpReply& probe : probes) {
        ways.push_back(fmt::format("{} {}", probe.socket->local_addr().ip, probe.dst));
        EXPECT_EQ(read<HelloNodePeerMessage>(probe.bytes, bob).short_id,
                  bobs_entry()->rx_short_id());
    }
    EXPECT_THAT(ways, testing::UnorderedElementsAre("127.0.0.1 127.0.0.9:4000",
                                                    "127.0.0.2 127.0.0.9:4000", "::1 [::1]:4001"));
    EXPECT_EQ(bobs_entry()->paths.snapshot().size(), 3U);
    EXPECT_FALSE(bobs_entry()->best_path());
}

TEST_F(Dispatch, AUniteIsNotEvenReadWhenTheyAreSwitchedOff) {
    assemble([](NodeOpts& opts) { opts.process_unites = false; });
    relay.keys.reset();
    EXPECT_TRUE(from_relay(relay.packet(MessageType::UNITE, {})).value().empty());
    EXPECT_TRUE(log.saw(LogLevel::Trace, "Ignoring unite message"));
}

TEST_F(Dispatch, AnAppIsLoggedWithinItsSpan) {
    meet_bob();
    const Bytes packet = bob.app(payload);
    const std::size_t before = log.records().size();
    ASSERT_TRUE(from_bob(packet));

    std::vector<std::string> lines;
    for (const LogRecord& record : log.records()) {
        lines.push_back(fmt::format("{} {}", record.target, record.message));
    }
    EXPECT_THAT(std::span(lines).subspan(before),
                ElementsAre("kelmora_p2p::node::inner on_app", "kelmora_p2p::message::app ",
                            "kelmora_p2p::node::inner Received APP from " + to_string(bob.key()),
                            "kelmora_p2p::node::inner on_app"));
}

}  // namespace
}  // namespace kelmora::test
