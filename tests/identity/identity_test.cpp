#include "identity/identity.h"

#include <gtest/gtest.h>

#include "support/outcome.h"
#include "support/vectors.h"

namespace kelmora::test {
namespace {

constexpr std::string_view kCurveError = "An elliptic-curve cryptographic operation failed";

TEST(Identity, SeedGivesTheKnownKeys) {
    for (const VectorRow& row : read_vectors("identities.txt")) {
        SCOPED_TRACE(row[0]);
        const Identity identity = known_identity(row[0]);
        EXPECT_EQ(hex_encode(identity.secret_key.bytes), row[1] + row[2]);
        EXPECT_EQ(to_string(identity.public_key), row[2]);
        const AgreementKeyPair agreement = identity.agreement_keys().value();
        EXPECT_EQ(hex_encode(agreement.agreement_sk.bytes), row[3]);
        EXPECT_EQ(hex_encode(agreement.agreement_pk.bytes), row[4]);
    }
}

TEST(Identity, ProofOfWorkHoldsUpToItsZeroBitsAndNoFurther) {
    for (const VectorRow& row : read_vectors("identities.txt")) {
        const Identity identity = known_identity(row[0]);
        for (int difficulty = 0; difficulty <= 255; ++difficulty) {
            ASSERT_EQ(verify_pow(identity.public_key, identity.pow,
                                 static_cast<std::uint8_t>(difficulty)),
                      difficulty <= std::stoi(row[6]))
                << row[0] << " at " << difficulty;
        }
    }
}

TEST(SessionKeys, AreTheKnownOnes) {
    for (const VectorRow& row : read_vectors("session_keys.txt")) {
        SCOPED_TRACE(row[0] + " with " + row[1]);
        const SessionKeys keys = session_keys_with(known_identity(row[0]).agreement_keys().value(),
                                                   known_identity(row[1]).public_key)
                                     .value();
        EXPECT_EQ(hex_encode(keys.tx.bytes), row[2]);
        EXPECT_EQ(hex_encode(keys.rx.bytes), row[3]);
    }
}

TEST(SessionKeys, AreMirroredBetweenNewIdentities) {
    const Identity one = Identity::generate();
    const Identity other = Identity::generate();
    const auto ours = session_keys_with(one.agreement_keys().value(), other.public_key).value();
    const auto theirs = session_keys_with(other.agreement_keys().value(), one.public_key).value();
    EXPECT_EQ(ours.tx.bytes, theirs.rx.bytes);
    EXPECT_EQ(ours.rx.bytes, theirs.tx.bytes);
}

TEST(SessionKeys, AreRefusedWithOneselfAndWithKeysThatNoSeedGives) {
    const Identity alice = known_identity("alice");
    const AgreementKeyPair own = alice.agreement_keys().value();
    EXPECT_EQ(error_of(session_keys_with(own, alice.public_key)),
              "Generated session keys are identical");

    // By their y: of order 4, neutral, not on the curve, and outside the prime-order subgroup.
    for (const std::uint8_t y : Bytes{0, 1, 2, 3}) {
        EXPECT_EQ(error_of(session_keys_with(own, PublicKey{{y}})), kCurveError) << +y;
    }
    // This one makes the shared secret zero.
    EXPECT_EQ(
        error_of(derive_session_keys(own.agreement_pk, own.agreement_sk, AgreementPublicKey{{1}})),
        kCurveError);
}

}  // namespace
}  // namespace kelmora::test
