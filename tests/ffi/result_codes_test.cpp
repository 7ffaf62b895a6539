#include "ffi/host.h"

// The codes are written out as numbers, which is how hosts in other languages know them.
namespace kelmora::test {
namespace {

constexpr CKey kNoPoint{2};

const std::string kKey = "publicKey=" + std::string(64, 'a');

TEST(CResultCodes, OfTheTextSetters) {
    constexpr auto super_peers = kelmora_node_opts_builder_super_peers;
    constexpr auto udp_addrs = kelmora_node_opts_builder_udp_addrs;
    const std::vector<std::tuple<decltype(udp_addrs), std::string, int>> cases{
        {udp_addrs, " 127.0.0.1\t::1\u2003", 0},
        {udp_addrs, "localhost \xFF", -1},
        {udp_addrs, "127.0.0.1 localhost", -4},
        {udp_addrs, "127.0.0.1:80", -4},
        {super_peers, "udp://a:1?" + kKey + "\nudp://[::1]:2?other&" + kKey, 0},
        {super_peers, "udp://\xC0\xAF:1?" + kKey, -1},
        {super_peers, "udp://a:1?" + kKey + " udp://a:1?networkId=1 tcp://", -401},
        {super_peers, "udp://a:1", -402},
        {super_peers, "tcp://a:1?" + kKey, -403},
        {super_peers, "udp://a:1?" + kKey + "a", -404},
    };
    KelmoraNodeOptsBuilder* builder = kelmora_node_opts_builder_new();
    for (const auto& [set, text, code] : cases) EXPECT_EQ(set(builder, text.c_str()), code) << text;
    EXPECT_EQ(kelmora_node_opts_builder_free(builder), 0);
}

TEST(CResultCodes, OfGenerateIdentity) {
    const CIdentity before;
    CIdentity id = before;
    EXPECT_EQ(kelmora_generate_identity(nullptr, id.key.data(), &id.pow, 0), -6);
    EXPECT_EQ(kelmora_generate_identity(id.secret.data(), nullptr, &id.pow, 0), -6);
    EXPECT_EQ(kelmora_generate_identity(id.secret.data(), id.key.data(), nullptr, 0), -6);
    EXPECT_EQ(id.secret, before.secret);
    EXPECT_EQ(id.key, before.key);
}

TEST(CResultCodes, OfBuildWhichConsumesTheBuilder) {
    const CIdentity id;
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
    const std::array builders{kelmora_node_opts_builder_new(), kelmora_node_opts_builder_new()};
    kelmora_node_opts_builder_id(builders[0], id.secret.data(), id.pow);
    kelmora_node_opts_builder_message_sink(builders[1], kelmora_recv_buf_tx(buf));
    for (KelmoraNodeOptsBuilder* builder : builders) {
        KelmoraNodeOpts* opts = nullptr;
        EXPECT_EQ(kelmora_node_opts_builder_build(builder, &opts), -301);
        EXPECT_EQ(opts, nullptr);
    }
    EXPECT_TRUE(closes_when_freed(buf));
}

TEST(CResultCodes, OfBindWhichConsumesTheOptionsAndLeavesNothingBehind) {
    const CIdentity id;
    CIdentity broken;
    std::ranges::copy(kNoPoint, broken.secret.begin() + 32);
    const UniqueFd relay = bound_socket(SOCK_DGRAM, loopback());
    const std::string url = url_of(relay);
    const auto set = [](auto setter, auto... values) -> Configure {
        return [=](KelmoraNodeOptsBuilder* builder) { must(setter(builder, values...)); };
    };

    const std::vector<std::tuple<std::string, Configure, int>> cases{
        {url, set(kelmora_node_opts_builder_max_peers, 0U), 0},
        {url_of(relay, kNoPoint), {}, -103},
        {url, set(kelmora_node_opts_builder_id, broken.secret.data(), 0), -104},
        {" ", {}, -111},
        {url, set(kelmora_node_opts_builder_udp_addrs, "127.0.0.1 2001:db8::1"), -130},
        {url, set(kelmora_node_opts_builder_udp_port, local_addr(relay).port), -130},
        {url + " " + url_of(relay) + "&networkId=2", {}, -135},
        {url, set(kelmora_node_opts_builder_max_peers, 3U), -302},
        {url, set(kelmora_node_opts_builder_housekeeping_interval, 0U), -302},
    };
    const Holdings holdings;
    for (const auto& [urls, configure, code] : cases) {
        KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
        EXPECT_EQ(try_bind(build_opts(id, buf, urls, configure)), code);
        EXPECT_TRUE(holdings.are_restored()) << code;
        EXPECT_TRUE(closes_when_freed(buf)) << code;
    }
}

TEST(CResultCodes, OfSend) {
    const Scene scene([](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_max_peers(builder, 4);
        kelmora_node_opts_builder_mtu(builder, 100'000);
    });
    const CKey super_peer = scene.node.peers().at(0).key;
    const CKey direct = scene.outside.peer.key().bytes;
    const CKey stranger = CIdentity().key;
    scene.outside.meet();

    constexpr std::size_t kNoDatagram = 70'000;
    const std::vector<std::tuple<CKey, std::size_t, int>> cases{
        {direct, 1, 0},
        {stranger, 1, 0},
        {kNoPoint, 1, -103},
        {direct, kNoDatagram, -119},
        {direct, 100'000, -124},
        {stranger, kNoDatagram, -133},
        {super_peer, 1, -134},
        {scene.id.key, 1, -137},
        {CIdentity().key, 1, 0},  // The fourth peer.
        {CIdentity().key, 1, -126},
        {stranger, 1, 0},
    };
    for (const auto& [recipient, length, code] : cases) {
        EXPECT_EQ(scene.node.send(recipient, Bytes(length)), code);
    }
}

}  // namespace
}  // namespace kelmora::test
