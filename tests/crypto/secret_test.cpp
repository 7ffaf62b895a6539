#include "crypto/secret.h"

#include <gtest/gtest.h>

#include <memory>

#include "identity/identity.h"

namespace kelmora::test {
namespace {

static_assert(fmt::is_formattable<PublicKey>() && !fmt::is_formattable<SecretKey>() &&
                  !fmt::is_formattable<AgreementSecret>() && !fmt::is_formattable<SessionKey>(),
              "no secret can be logged");

TEST(Secret, LeavesZerosBehind) {
    std::array<std::uint8_t, sizeof(SecretKey)> storage{};
    const auto all_zero = [&] {
        return std::ranges::all_of(storage, [](volatile std::uint8_t& byte) { return byte == 0; });
    };
    auto* secret = new (storage.data()) SecretKey(Identity::generate().secret_key);
    EXPECT_FALSE(all_zero());
    std::destroy_at(secret);
    EXPECT_TRUE(all_zero());
}

}  // namespace
}  // namespace kelmora::test
