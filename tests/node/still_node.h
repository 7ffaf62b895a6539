#pragma once

#include <gmock/gmock.h>

#include <functional>

#include "node/dispatch.h"
#include "support/log_capture.h"
#include "support/nodes.h"

namespace kelmora::test {

/// Alice's node with none of its tasks running: the test hands it its packets and its time. Bob
/// and the relay are driven by hand, and each has a socket on which to see what she sends.
class StillNode : public testing::Test {
protected:
    StillNode() { assemble(); }

    void assemble(const std::function<void(NodeOpts&)>& adjust = [](NodeOpts&) {}) {
        NodeOpts opts = loopback_opts(
            alice, fmt::format("udp://{}?publicKey={}", local_addr(relay_socket), relay.key()));
        opts.min_pow_difficulty = kKnownDifficulty;
        adjust(opts);
        scratch.resize(opts.buffer_size());
        inner = assemble_node(runtime, checked(std::move(opts))).value();
        node.emplace(inner);
    }

    const UdpBinding& binding() const { return *inner->bindings.load()->front(); }
    SuperPeer& super_peer() const { return *inner->super_peers.front(); }
    std::shared_ptr<NodePeer> bobs_entry() const { return node_peer_of(*inner, bob.key()); }
    PathKey path_to_bob() const { return {binding().local_addr, local_addr(bob_socket)}; }

    NodeResult<Replies> from(const UniqueFd& socket, Bytes packet) {
        return process_packet(
            *inner, packet, {.src = local_addr(socket), .binding = &binding(), .scratch = scratch});
    }
    NodeResult<Replies> from_bob(Bytes packet) { return from(bob_socket, std::move(packet)); }
    NodeResult<Replies> from_relay(Bytes packet) { return from(relay_socket, std::move(packet)); }

    /// Leaves Bob with a direct path that has just answered, and with his short id known.
    void meet_bob() {
        ASSERT_EQ(outcome(from_bob(bob.hello(now(), kBobsShortId))), "ok");
        ASSERT_EQ(outcome(from_bob(bob.ack(now()))), "ok");
    }

    /// Reads one of Alice's packets as its recipient would.
    template <class Message>
    static Message read(Bytes& packet, const HandPeer& recipient) {
        const auto [header, body] = PublicHeader::parse(packet).value();
        EXPECT_EQ(header.recipient(), recipient.key());
        EXPECT_EQ(header.armed(), recipient.keys.has_value());
        return Message::parse(body, header, recipient.rx_key()).value();
    }

    static NodeTime now() { return NodeTime::wall_clock(); }
    static bool is_silent(const UniqueFd& socket) { return !wait_readable(socket, {}); }

    static constexpr ShortId kBobsShortId{0xB0B0B0B0};
    const Bytes payload = bytes_of("payload");

    const Identity alice = known_identity("alice");
    HandPeer bob{known_identity("bob"), alice.public_key};
    HandPeer relay{known_identity("relay"), alice.public_key};
    const UniqueFd bob_socket = bound_socket(SOCK_DGRAM, loopback());
    const UniqueFd relay_socket = bound_socket(SOCK_DGRAM, loopback());

    LogCapture log;
    Runtime runtime{1};
    NodePtr inner;
    std::optional<Node> node;
    Bytes scratch;
};

}  // namespace kelmora::test
