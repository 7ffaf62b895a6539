#include <gmock/gmock.h>

#include "node/candidates.h"
#include "support/nodes.h"

namespace kelmora::test {
namespace {

const std::string kKey(64, 'A');

std::string parsed(const std::string& text) {
    const auto url = SuperPeerUrl::parse(text);
    if (!url) return fmt::format("error {}", std::to_underlying(url.error()));
    return fmt::format("{} {:02x} {} {}", url->addr, url->public_key.bytes[31], url->network_id,
                       url->tcp_port);
}

TEST(SuperPeerUrl, ForgivesEverythingButABadSchemeOrKey) {
    const std::string good = "udp://h:1?publicKey=" + kKey;
    const std::vector<std::pair<std::string, std::string>> cases{
        {good, "h:1 aa 1 443"},
        {"udp://?publicKey=" + kKey, " aa 1 443"},
        {good + "&tcpPort=+80&networkId=-7", "h:1 aa -7 80"},
        {good + "&tcpPort=70000&tcpPort=-1&tcpPort=&networkId=+&networkId=+-2", "h:1 aa 1 443"},
        {good + "&&x&x=1&TcpPort=5&networkId=2&networkId=3&networkId=4=4", "h:1 aa 3 443"},
        {good + "&publicKey=" + std::string(64, 'b'), "h:1 bb 1 443"},
        {"udp://h:1?networkId=1", "error 0"},
        {"udp://h:1", "error 1"},
        {"tcp://h:1?publicKey=" + kKey, "error 2"},
        {"udp:/", "error 2"},
        {good + "AA", "error 3"},
        {"udp://h:1?publicKey=+" + kKey.substr(1) + "&publicKey=" + kKey, "error 3"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;

    EXPECT_EQ(parse_super_peer_urls(good + "\n\t" + good).value().size(), 2U);
    EXPECT_EQ(parse_super_peer_urls(good + " udp://h x").error(), SuperPeerUrlError::NoAddr);
}

TEST(NodeOptsBuilder, NamesWhatIsMissingAndTellsUnsetSuperPeersFromNone) {
    NodeOptsBuilder builder;
    EXPECT_EQ(to_string(builder.build().error()), "`id` must be set");
    builder.id = Identity::generate();
    EXPECT_EQ(to_string(builder.build().error()), "`message_sink` must be set");
    builder.message_sink = std::make_shared<Inbox>();

    const auto built_in = builder.build().value().super_peers;
    EXPECT_THAT(built_in, testing::Not(testing::IsEmpty()));
    for (const SuperPeerUrl& url : built_in) EXPECT_TRUE(to_agreement_pk(url.public_key.bytes));
    builder.super_peers.emplace();
    EXPECT_THAT(builder.build().value().super_peers, testing::IsEmpty());
}

TEST(Candidates, TheDefaultPortFollowsFromTheKey) {
    PublicKey key;
    EXPECT_EQ(default_udp_port(key), 41160);
    for (std::uint8_t i = 0; i < PublicKey::kSize; ++i) key.bytes[i] = i;
    EXPECT_EQ(default_udp_port(key), 56256);
}

TEST(Candidates, AreTheDistinctOnesOfTheFirstFifteenAddresses) {
    std::vector<IpAddr> ips{ip("10.1.2.3")};
    EXPECT_EQ(hex_encode(my_endpoint_candidates(22600, ips)),
              "584800000000000000000000ffff0a010203");
    for (int i = 3; i < 22; ++i) ips.push_back(ip(fmt::format("10.1.2.{}", i)));
    EXPECT_EQ(my_endpoint_candidates(22600, ips).size(), 14 * Endpoint::kSize);
}

}  // namespace
}  // namespace kelmora::test
