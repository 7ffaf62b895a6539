#include "base/utf8.h"

#include <gmock/gmock.h>

namespace kelmora {
namespace {

TEST(Utf8, RefusesWhatIsNotTheShortestFormOfACharacter) {
    for (const char* good : {"", "plain", "\xC3\xA9", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(is_valid_utf8(good)) << good;
    }
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE2\x82", "\xE2\x82z", "\xFF"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << testing::PrintToString(bad);
    }
    EXPECT_EQ(to_valid_utf8("eth\xE2\x82z\xFF"), "eth\uFFFDz\uFFFD");
}

TEST(Utf8, SplitsAtEveryKindOfWhiteSpace) {
    EXPECT_THAT(split_whitespace(" \t\u00A0"), testing::IsEmpty());
    EXPECT_THAT(split_whitespace("\na\u00E9\u2003\u3000b\u0085c\u200Bd "),
                testing::ElementsAre("a\u00E9", "b", "c\u200Bd"));
}

}  // namespace
}  // namespace kelmora
