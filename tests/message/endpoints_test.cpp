#include "message/endpoints.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace kelmora::test {
namespace {

const std::string kV4Record = "580000000000000000000000ffff0a000001";
const std::string kV6Record = "0fa020010db8000000000000000000000001";
const std::string kPortZeroRecord = "000000000000000000000000ffff0a000002";

Endpoint endpoint(std::string_view ip, std::uint16_t port) {
    return {IpAddr::parse(ip).value(), port};
}

TEST(Endpoints, DecodingSkipsPortZeroRepeatsAndAPartialRecord) {
    const Endpoint v4 = endpoint("10.0.0.1", 22528);
    const Endpoint v6 = endpoint("2001:db8::1", 4000);
    const std::pair<std::string, Endpoints> cases[] = {
        {"", {}},
        {kV4Record.substr(0, 34), {}},
        {kV4Record + kV6Record.substr(0, 34), {v4}},
        {kV4Record + kPortZeroRecord + kV6Record, {v4, v6}},
        {kV6Record + kV4Record + kV6Record, {v4, v6}},
    };
    for (const auto& [records, expected] : cases) {
        EXPECT_EQ(endpoints_from_bytes(unhex(records)), expected) << records;
    }
}

TEST(Endpoints, EncodingGivesOneRecordEach) {
    EXPECT_EQ(endpoints_to_bytes({}), Bytes{});
    const std::string records = hex_encode(
        endpoints_to_bytes({endpoint("10.0.0.1", 22528), endpoint("::ffff:10.0.0.1", 22528),
                            endpoint("2001:db8::1", 4000)}));
    EXPECT_TRUE(records == kV4Record + kV6Record || records == kV6Record + kV4Record) << records;
}

TEST(Endpoints, AreShownUnmappedAndWithoutBrackets) {
    EXPECT_EQ(to_string(endpoint("::ffff:0:0", 65535)), "0.0.0.0:65535");
    EXPECT_EQ(to_string(endpoint("::1", 1)), "::1:1");
    EXPECT_EQ(to_string(endpoint("::1:0", 2)), "::1:0:2");
    EXPECT_EQ(to_string(Endpoints{}), "");
    const std::string both = to_string(endpoints_from_bytes(unhex(kV4Record + kV6Record)));
    EXPECT_TRUE(both == "10.0.0.1:22528 2001:db8::1:4000" ||
                both == "2001:db8::1:4000 10.0.0.1:22528")
        << both;
}

}  // namespace
}  // namespace kelmora::test
