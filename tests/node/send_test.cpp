#include "message/app.h"
#include "node/housekeeping/routes.h"
#include "node/still_node.h"

namespace kelmora::test {
namespace {

using testing::ElementsAreArray;

using Send = StillNode;

TEST_F(Send, ThePacketAndNotThePayloadHasToFitTheMtu) {
    struct Case {
        bool armed;
        bool direct;
        std::size_t longest;
    };
    for (const Case c :
         {Case{true, false, 1345}, {true, true, 1420}, {false, false, 1393}, {false, true, 1468}}) {
        assemble([&](NodeOpts& opts) { opts.arm_messages = c.armed; });
        bob = HandPeer(bob.id, alice.public_key, c.armed);
        if (c.direct) meet_bob();

        EXPECT_EQ(outcome(node->send_to(bob.key(), Bytes(c.longest + 1))),
                  "APP len 1473 is larger than MTU 1472");
        EXPECT_TRUE(bobs_entry()->is_idle(now()));
        EXPECT_EQ(outcome(node->send_to(bob.key(), Bytes(c.longest))), "ok");
        EXPECT_FALSE(bobs_entry()->is_idle(now()));
        EXPECT_EQ(receive_datagram(c.direct ? bob_socket : relay_socket).value().bytes.size(),
                  1472U);
    }
}

TEST_F(Send, TheShortHeaderNeedsAShortIdAndAPathWithASocket) {
    assemble([](NodeOpts& opts) { opts.udp_addrs.push_back(ip("127.0.0.2")); });
    meet_bob();
    ASSERT_TRUE(node->send_to(bob.key(), payload));
    Bytes packet = receive_datagram(bob_socket).value().bytes;
    EXPECT_EQ(ShortId::from(std::span(packet).first<4>()), kBobsShortId);
    EXPECT_THAT(ShortHeader::parse(packet, bob.rx_key()).value(), ElementsAreArray(payload));

    const SendHandlePtr handle = node->send_handle(bob.key()).value();
    const auto sent_by = [&](const SendRoute& route, const UniqueFd& socket) {
        handle->set_route(route);
        EXPECT_TRUE(handle->send(payload));
        packet = receive_datagram(socket).value().bytes;
        return read<AppMessage>(packet, bob).payload;
    };
    SendRoute no_short_id = *handle->route();
    no_short_id.tx_short_id = {};
    EXPECT_THAT(sent_by(no_short_id, bob_socket), ElementsAreArray(payload));

    const UdpBindings only_the_other{inner->bindings.load()->back()};
    const SendRoute no_socket = bobs_entry()->send_route(only_the_other, super_peer());
    EXPECT_THAT(sent_by(no_socket, relay_socket), ElementsAreArray(payload));
}

TEST_F(Send, AHeldHandleTakesTheBestRelayOrANewPathOnceItsRouteIsRefreshed) {
    const PublicKey better = Identity::generate().public_key;
    assemble([&](NodeOpts& opts) { opts.super_peers.push_back({"127.0.0.1:9", better}); });
    inner->default_route = &super_peer();
    const SendHandlePtr handle = node->send_handle(bob.key()).value();
    const SendRoute first = *handle->route();
    bobs_entry()->update_best_relay(now(), {}, *inner->super_peers.back());
    update_send_handles(*inner);
    EXPECT_EQ(handle->route()->relay, better);

    handle->set_route(first);
    meet_bob();
    ASSERT_TRUE(handle->send(payload));
    EXPECT_TRUE(receive_datagram(relay_socket));

    update_send_handles(*inner);
    ASSERT_TRUE(handle->send(payload));
    EXPECT_TRUE(receive_datagram(bob_socket));
    EXPECT_TRUE(is_silent(relay_socket));
}

TEST_F(Send, AHandleWhosePeerWasPrunedKeepsItsKeyAndOneWithoutAKeySendsNothing) {
    const SendHandlePtr handle = node->send_handle(bob.key()).value();
    inner->peers.erase_if([&](const PublicKey& key, const Peer&) { return key == bob.key(); });
    update_send_handles(*inner);
    ASSERT_TRUE(handle->send(payload));
    Bytes packet = receive_datagram(relay_socket).value().bytes;
    EXPECT_THAT(read<AppMessage>(packet, bob).payload, ElementsAreArray(payload));

    SendRoute keyless = *handle->route();
    keyless.tx_key.reset();
    handle->set_route(keyless);
    EXPECT_EQ(outcome(handle->send(payload)), "Message error: Tx key for arming not present");
    EXPECT_TRUE(is_silent(relay_socket));
}

TEST_F(Send, RelayPathsAreTriedInTurnUntilOneTakesThePacket) {
    const SendHandlePtr handle = node->send_handle(bob.key()).value();
    SendRoute route = *handle->route();
    const UdpHop good = route.relay_udp_paths.at(0);
    const UdpHop bad{loopback(0), good.socket};

    route.relay_udp_paths = {bad, good, good};
    handle->set_route(route);
    EXPECT_TRUE(handle->send(payload));
    EXPECT_TRUE(receive_datagram(relay_socket));
    EXPECT_TRUE(is_silent(relay_socket));
    EXPECT_EQ(log.count(LogLevel::Warn, "Failed to relay APP via super peer 127.0.0.1:"), 1U);

    route.relay_udp_paths = {bad};
    handle->set_route(route);
    EXPECT_EQ(outcome(handle->send(payload)),
              fmt::format("Failed to relay message for {} via {}", bob.key(), relay.key()));
}

TEST_F(Send, ARecipientThatCannotBeSentToIsNotEntered) {
    EXPECT_EQ(node->send_to(alice.public_key, payload).error(), NodeError::SendToSelf);
    EXPECT_EQ(node->send_to(relay.key(), payload).error(), NodeError::SendHandleForSuperPeer);
    EXPECT_THAT(outcome(node->send_to(PublicKey{{2}}, payload)),
                testing::StartsWith("Peer error: Crypto error: "));
    EXPECT_EQ(inner->peers.size(), 1U);
    EXPECT_EQ(inner->rx_short_ids.size(), 0U);
}

TEST_F(Send, AHandleIsSharedWhileHeldAndClosedWithItsNode) {
    const SendHandlePtr handle = node->send_handle(bob.key()).value();
    EXPECT_EQ(node->send_handle(bob.key()).value(), handle);
    node.reset();
    EXPECT_EQ(outcome(handle->send(payload)), "Send handle is closed due to node drop");
    EXPECT_EQ(inner.use_count(), 1);
}

}  // namespace
}  // namespace kelmora::test
