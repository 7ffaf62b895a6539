#include "ffi/host.h"

namespace kelmora::test {
namespace {

using testing::FieldsAre;

/// What every getter says of the options that `configure` makes.
auto read_back(const Configure& configure) {
    const CIdentity id;
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
    KelmoraNodeOptsBuilder* builder = kelmora_node_opts_builder_new();
    kelmora_node_opts_builder_id(builder, id.secret.data(), id.pow);
    kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf));
    configure(builder);

    KelmoraNodeOpts* opts = nullptr;
    must(kelmora_node_opts_builder_build(builder, &opts));
    const std::tuple values{kelmora_node_opts_mtu(opts),
                            kelmora_node_opts_max_peers(opts),
                            kelmora_node_opts_hello_timeout(opts),
                            kelmora_node_opts_hello_max_age(opts),
                            kelmora_node_opts_housekeeping_interval(opts),
                            kelmora_node_opts_min_pow_difficulty(opts),
                            kelmora_node_opts_udp_port(opts),
                            kelmora_node_opts_arm_messages(opts),
                            kelmora_node_opts_process_unites(opts),
                            kelmora_node_opts_enforce_tcp(opts),
                            kelmora_node_opts_udp_sockets(opts)};
    kelmora_node_opts_free(opts);
    EXPECT_TRUE(closes_when_freed(buf));
    return values;
}

TEST(COptions, TheDefaultsAreThoseOfTheHeader) {
    EXPECT_THAT(
        read_back([](KelmoraNodeOptsBuilder*) {}),
        FieldsAre(KELMORA_DEFAULT_MTU, KELMORA_DEFAULT_MAX_PEERS, KELMORA_DEFAULT_HELLO_TIMEOUT_MS,
                  KELMORA_DEFAULT_HELLO_MAX_AGE_MS, KELMORA_DEFAULT_HOUSEKEEPING_INTERVAL_MS,
                  KELMORA_DEFAULT_POW_DIFFICULTY, KELMORA_UDP_PORT_NONE, true, true, false, 1));
}

TEST(COptions, EachGetterGivesWhatItsSetterWasLastGiven) {
    const auto configure = [](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_mtu(builder, (std::uint64_t{1} << 32) + 1);
        kelmora_node_opts_builder_max_peers(builder, 2);
        kelmora_node_opts_builder_hello_timeout(builder, UINT64_MAX);
        kelmora_node_opts_builder_hello_max_age(builder, 4);
        kelmora_node_opts_builder_housekeeping_interval(builder, 5);
        kelmora_node_opts_builder_min_pow_difficulty(builder, 6);
        kelmora_node_opts_builder_udp_port(builder, 65535);
        kelmora_node_opts_builder_arm_messages(builder, false);
    };
    EXPECT_THAT(read_back(configure),
                FieldsAre(1, 2, UINT64_MAX, 4, 5, 6, 65535, false, true, false, 1));

    const auto and_again = [&](KelmoraNodeOptsBuilder* builder) {
        configure(builder);
        kelmora_node_opts_builder_udp_port_none(builder);
        kelmora_node_opts_builder_arm_messages(builder, true);
        kelmora_node_opts_builder_process_unites(builder, false);
    };
    EXPECT_THAT(read_back(and_again),
                FieldsAre(1, 2, UINT64_MAX, 4, 5, 6, -1, true, false, false, 1));
}

TEST(COptions, ASetterThatFailsLeavesTheEarlierValue) {
    const UniqueFd other = bound_socket(SOCK_DGRAM, loopback());
    const Scene scene([&](KelmoraNodeOptsBuilder* builder) {
        const std::string urls = url_of(other) + " udp://";
        EXPECT_EQ(kelmora_node_opts_builder_super_peers(builder, urls.c_str()), -402);
        EXPECT_EQ(kelmora_node_opts_builder_udp_addrs(builder, "127.0.0.2 nowhere"), -4);
    });
    EXPECT_EQ(scene.outside.node_addr.ip, ip("127.0.0.1"));
    EXPECT_EQ(scene.node.peers().size(), 1U);
}

TEST(COptions, ASinkIsReleasedWhenItIsReplacedAndWithItsBuilder) {
    const std::array bufs{kelmora_recv_buf_new(1), kelmora_recv_buf_new(1)};
    KelmoraNodeOptsBuilder* builder = kelmora_node_opts_builder_new();
    for (const KelmoraRecvBuf* buf : bufs) {
        kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf));
    }
    EXPECT_TRUE(closes_when_freed(bufs[0]));
    kelmora_node_opts_builder_free(builder);
    EXPECT_TRUE(closes_when_freed(bufs[1]));
}

}  // namespace
}  // namespace kelmora::test
