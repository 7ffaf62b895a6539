#include <gtest/gtest.h>
#include <kelmora.h>

#include <array>

namespace {

TEST(CIdentity, ASearchThatRunsOutOfCandidatesFailsAndWritesNothing) {
    std::array<uint8_t, KELMORA_SECRET_KEY_LEN> secret{};
    std::array<uint8_t, KELMORA_PUBLIC_KEY_LEN> key{};
    int32_t pow = 0;
    EXPECT_EQ(kelmora_generate_identity(secret.data(), key.data(), &pow, 255), -7);
    EXPECT_EQ(secret, decltype(secret){});
    EXPECT_EQ(key, decltype(key){});
    EXPECT_EQ(pow, 0);
}

}  // namespace
