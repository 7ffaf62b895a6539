#include "base/hex.h"

#include <gtest/gtest.h>

namespace kelmora::test {
namespace {

TEST(Hex, WritesLowercaseAndReadsEitherCaseButNothingElse) {
    const Bytes bytes{0x00, 0xAB, 0xFF};
    EXPECT_EQ(hex_encode(bytes), "00abff");
    EXPECT_EQ(hex_decode("00aBFf"), bytes);
    EXPECT_EQ(hex_decode(""), Bytes{});
    for (const char* text : {"abc", "0g", "g0", "0x", "-1", "+1", " 1", "001 "}) {
        EXPECT_EQ(hex_decode(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace kelmora::test
