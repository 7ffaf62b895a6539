#include "identity/pow_search.h"

#include "support/every_form.h"
#include "support/vectors.h"

namespace kelmora::test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using Values = std::vector<std::int64_t>;

class PowSearch : public FormTest {
protected:
    /// Checks that searching on from each find gives just the values that `verify_pow` accepts.
    void expect_every_proof(std::uint8_t difficulty, std::int64_t first, std::int64_t last) {
        Values accepted;
        for (std::int64_t value = first; value <= last; ++value) {
            if (verify_pow(key_, {narrow(value)}, difficulty)) accepted.push_back(value);
        }
        Values found;
        for (std::int64_t next = first; next <= last; next = found.back() + 1) {
            const auto pow = find_pow(key_, difficulty, narrow(next), narrow(last));
            if (!pow) break;
            found.push_back(pow->value);
        }
        EXPECT_EQ(found, accepted) << +difficulty << " bits, " << first << " to " << last;
    }

    static std::int32_t narrow(std::int64_t value) { return static_cast<std::int32_t>(value); }

    const PublicKey key_ = known_identity("alice").public_key;
};

INSTANTIATE_TEST_SUITE_P(, PowSearch, every_form(), form_name);

TEST_P(PowSearch, FindsTheKnownProofs) {
    for (const char* name : {"alice", "bob", "relay"}) {
        const Identity identity = known_identity(name);
        EXPECT_EQ(find_pow(identity.public_key, kKnownDifficulty), identity.pow) << name;
    }
}

TEST_P(PowSearch, MissesNothingWhereTheTextChangesLengthOrSign) {
    for (const std::uint8_t difficulty : Bytes{0, 1, 3, 6}) {
        for (std::int64_t edge = 1; edge < kMax; edge *= 10) {
            expect_every_proof(difficulty, -edge - 70, -edge + 70);
            expect_every_proof(difficulty, edge - 70, edge + 70);
        }
        expect_every_proof(difficulty, kMin, kMin + 100);
        expect_every_proof(difficulty, kMax - 100, kMax);
    }
}

TEST_P(PowSearch, MissesNothingThroughAllOfTheLastFourDigits) {
    expect_every_proof(4, -123'460'100, -123'449'900);
    expect_every_proof(8, -10'100, 20'100);
}

TEST_P(PowSearch, CountsZeroBitsBeyondTheFirstWordOfTheDigest) {
    constexpr std::int32_t kWith33Bits = -1'765'083'287;
    ASSERT_TRUE(verify_pow(key_, {kWith33Bits}, 33));
    for (const std::uint8_t difficulty : Bytes{31, 32, 33, 34, 64, 255}) {
        expect_every_proof(difficulty, kWith33Bits - 40, kWith33Bits + 40);
    }
}

TEST_P(PowSearch, StaysWithinItsRange) {
    const std::int32_t proof = known_identity("alice").pow.value;
    EXPECT_EQ(find_pow(key_, kKnownDifficulty, proof - 21, proof), ProofOfWork{proof});
    EXPECT_EQ(find_pow(key_, kKnownDifficulty, proof - 21, proof - 1), std::nullopt);
    EXPECT_EQ(find_pow(key_, 0, 5, 4), std::nullopt);
    EXPECT_EQ(find_pow(key_, 0, kMax - 1), ProofOfWork{kMax - 1});
    EXPECT_EQ(find_pow(key_, 0, kMax), std::nullopt);
}

}  // namespace
}  // namespace kelmora::test
