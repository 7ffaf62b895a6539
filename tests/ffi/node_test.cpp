#include <sys/mman.h>

#include "ffi/host.h"
#include "support/super_peer.h"

namespace kelmora::test {
namespace {

using testing::FieldsAre;
using testing::UnorderedElementsAre;

TEST(CNodes, AProofOfWorkIsAPlainNumberThatOtherNodesAccept) {
    EXPECT_EQ(CIdentity(0).pow, INT32_MIN);

    const TestSuperPeer super_peer;
    const auto demanding = [](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_min_pow_difficulty(builder, 16);
    };
    const CNode alice(CIdentity(16), super_peer.url(), demanding);
    const CNode bob(CIdentity(16), super_peer.url(), demanding);
    ASSERT_TRUE(eventually([&] { return super_peer.knows(PublicKey{bob.key()}); }));

    ASSERT_EQ(kelmora_node_send_to(alice.handle(), bob.key().data(), nullptr, 0), 0);
    ASSERT_TRUE(eventually([&] { return bob.queued() == 1; }));
    CKey sender{};
    EXPECT_EQ(kelmora_recv_buf_recv(bob.handle(), bob.rx(), sender.data(), nullptr, 0), 0);
    EXPECT_EQ(sender, alice.key());
}

TEST(CNodes, TheLongestPayloadIsTheOneThatTheHeaderNames) {
    static_assert(KELMORA_DEFAULT_MAX_SEND_LEN ==
                  KELMORA_DEFAULT_MTU - KELMORA_PUBLIC_HEADER_LEN - KELMORA_ARMING_LEN);
    const Scene scene;
    const CKey stranger = CIdentity().key;
    EXPECT_EQ(scene.node.send(stranger, Bytes(KELMORA_DEFAULT_MAX_SEND_LEN)), 0);
    EXPECT_EQ(scene.node.send(stranger, Bytes(KELMORA_DEFAULT_MAX_SEND_LEN + 1)), -124);
}

TEST(CNodes, AnEnormousLengthIsRefusedUnreadWhateverTheMtu) {
    void* page = ::mmap(nullptr, 1, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const auto* unreadable = static_cast<const std::uint8_t*>(page);
    const CKey stranger = CIdentity().key;
    for (const std::uint64_t mtu : {std::uint64_t{KELMORA_DEFAULT_MTU}, UINT64_MAX}) {
        const Scene scene([&](auto* builder) { kelmora_node_opts_builder_mtu(builder, mtu); });
        // Some of these wrap round to a small packet when the header is added.
        for (const std::size_t len :
             {SIZE_MAX, SIZE_MAX - 100, SIZE_MAX / 2, std::size_t{1} << 31}) {
            EXPECT_EQ(kelmora_node_send_to(scene.node.handle(), stranger.data(), unreadable, len),
                      -124);
        }
    }
    ::munmap(page, 1);
}

TEST(CNodes, ThePortIsTheOneThatWasSetOrFollowsFromTheKey) {
    EXPECT_EQ(kelmora_node_udp_port(Scene().node.handle()), 0);

    // An address of its own, where no other test can have taken the port.
    const Scene scene([](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_udp_addrs(builder, "127.0.22.1");
        kelmora_node_opts_builder_udp_port_none(builder);
    });
    EXPECT_EQ(kelmora_node_udp_port(scene.node.handle()), scene.outside.node_addr.port);
}

TEST(CNodes, RoundsOfBindAndFreeLeaveNothingBehind) {
    const TestSuperPeer super_peer;
    const UniqueFd listener = bound_socket(SOCK_STREAM, loopback());
    const std::string urls =
        fmt::format("{} udp://localhost:{}?publicKey={} {}", super_peer.url(),
                    super_peer.config().udp_port, PublicKey{CIdentity().key},
                    tcp_only_url(local_addr(listener).port, PublicKey{CIdentity().key}));
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
    const CKey stranger = CIdentity().key;

    const Holdings holdings;
    for (int round = 0; round < 200; ++round) {
        const CIdentity id;
        KelmoraBoundNode* node = nullptr;
        ASSERT_EQ(kelmora_node_bind(build_opts(id, buf, urls), &node), 0);
        // Every other node is freed in full swing, and the rest as they start.
        if (round % 2 == 0) {
            EXPECT_TRUE(eventually([&] { return super_peer.knows(PublicKey{id.key}); }));
            kelmora_node_send_to(node, stranger.data(), nullptr, 0);
        }
        ASSERT_EQ(kelmora_node_bind_free(node), 0);
    }
    EXPECT_TRUE(holdings.are_restored());
    EXPECT_TRUE(closes_when_freed(buf));
}

TEST(CNodes, AFreeWaitsForNoTimerAndNoPeerAndLeavesOtherNodesRunning) {
    Scene freed;
    const Scene other;
    freed.outside.meet();
    EXPECT_TRUE(Call([&] { freed.node.free(); }).returns());
    EXPECT_TRUE(other.outside.caught_up());
}

TEST(CPeers, ASuperPeerIsReachableUnansweredButAnotherNodeOnlyOnADirectPath) {
    const Scene scene;
    const CKey super_peer = scene.node.peers().at(0).key;
    const CKey stranger = CIdentity().key;
    ASSERT_EQ(scene.node.send(stranger, {}), 0);
    scene.outside.meet();
    EXPECT_THAT(
        scene.node.peers(),
        UnorderedElementsAre(FieldsAre(super_peer, true, true), FieldsAre(stranger, false, false),
                             FieldsAre(scene.outside.peer.key().bytes, false, true)));
}

TEST(CPeers, ASnapshotNeverChangesOutlivesItsNodeAndChecksTheIndex) {
    const CKey super_peer = CIdentity().key;
    CNode node(CIdentity(), tcp_only_url(0, PublicKey{super_peer}));
    KelmoraPeersList* list = nullptr;
    KelmoraPeersSnapshot* snapshot = nullptr;
    ASSERT_EQ(kelmora_node_peers_list(node.handle(), &list), 0);
    ASSERT_EQ(kelmora_peers_list_peers(list, &snapshot), 0);
    EXPECT_EQ(node.send(CIdentity().key, {}), -133);
    EXPECT_EQ(node.peers().size(), 2U);
    node.free();

    CKey key{};
    EXPECT_EQ(kelmora_peers_list_peers_len(snapshot), 1U);
    EXPECT_EQ(kelmora_peers_list_peer_pk(snapshot, 0, key.data()), 0);
    EXPECT_EQ(kelmora_peers_list_peer_reachable(snapshot, 0), 0);
    for (const std::size_t index : {std::size_t{1}, SIZE_MAX}) {
        EXPECT_EQ(kelmora_peers_list_peer_pk(snapshot, index, key.data()), -5);
        EXPECT_EQ(kelmora_peers_list_peer_reachable(snapshot, index), -5);
        EXPECT_EQ(kelmora_peers_list_peer_super_peer(snapshot, index), -5);
    }
    EXPECT_EQ(key, super_peer);
    EXPECT_EQ(kelmora_peers_list_peers_free(snapshot), 0);
}

TEST(CPeers, AHostThatPollsTheListDoesNotGrow) {
    constexpr int kPolls = 100'000;
    const Scene scene;
    const std::ptrdiff_t before = heap_in_use();
    for (int i = 0; i < kPolls; ++i) {
        KelmoraPeersList* list = nullptr;
        must(kelmora_node_peers_list(scene.node.handle(), &list));
    }
    EXPECT_LT(heap_in_use() - before, kPolls);
}

}  // namespace
}  // namespace kelmora::test
