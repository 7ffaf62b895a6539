#include "identity/pow_batch.h"

#include "base/simd_dispatch.h"

// Highway reads this file again for each target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "identity/pow_batch.cpp"
#include <hwy/foreach_target.h>

#include "identity/sha256_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kelmora::HWY_NAMESPACE {
namespace {

constexpr int kKeyTextLength = 64;

/// The four decimal digits of numbers below 10,000, one in each byte.
Words spread_digits(Words number) {
    Words digits = hn::Zero(kLanes);
    for (int place = 0; place < 4; ++place) {
        const Words tenth = hn::ShiftRight<16>(number * hn::Set(kLanes, 65536 / 10 + 1));
        digits |= hn::ShiftLeftSame(number - tenth * hn::Set(kLanes, 10), 8 * place);
        number = tenth;
    }
    return digits;
}

/// To the right for a negative count.
Words shift_bytes_left(Words words, int count) {
    if (count <= -4 || count >= 4) return hn::Zero(kLanes);
    return count >= 0 ? hn::ShiftLeftSame(words, 8 * count) : hn::ShiftRightSame(words, -8 * count);
}

std::array<Words, 16> blocks_at(const PowBatch& batch, Words positions) {
    const Words first = hn::Set(kLanes, batch.low_digits);
    const Words own = batch.negative ? first - positions : first + positions;
    // A digit is the low half of its character, so XOR turns the first text into each lane's own.
    const Words change = spread_digits(first) ^ spread_digits(own);

    std::array<Words, 16> block{};
    block.fill(hn::Zero(kLanes));
    for (std::size_t i = 0; i < batch.text.size(); ++i) {
        const int word_end = 4 * static_cast<int>(i + 1);
        block[i] =
            hn::Set(kLanes, batch.text[i]) ^ shift_bytes_left(change, word_end - batch.text_length);
    }
    block.back() =
        hn::Set(kLanes, static_cast<std::uint32_t>(kKeyTextLength + batch.text_length) * 8);
    return block;
}

[[maybe_unused]] HWY_FLATTEN std::optional<std::uint32_t> scan(const PowBatch& batch,
                                                               std::uint32_t mask) {
    const auto width = static_cast<std::uint32_t>(hn::Lanes(kLanes));
    for (std::uint32_t at = 0; at < batch.size; at += width) {
        const Words positions = hn::Iota(kLanes, 0) + hn::Set(kLanes, at);
        const Words heads = digest_head(batch.state_after_key, blocks_at(batch, positions));
        const auto hits = hn::Eq(heads & hn::Set(kLanes, mask), hn::Zero(kLanes));
        if (hn::AllFalse(kLanes, hits)) continue;

        // Lanes past the end of the batch have hashed nonsense.
        const auto hit = at + static_cast<std::uint32_t>(hn::FindFirstTrue(kLanes, hits));
        if (hit < batch.size) return hit;
    }
    return std::nullopt;
}

}  // namespace
}  // namespace kelmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelmora {

std::optional<std::uint32_t> scan_batch(const PowBatch& batch, std::uint32_t mask) {
    return KELMORA_SIMD_DISPATCH(simd::current_form(), scan)(batch, mask);
}

}  // namespace kelmora
#endif
