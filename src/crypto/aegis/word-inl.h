// The cipher works on words of two 16-byte lanes. Each kind of word offers:
//
//   load, store     32 bytes, at any alignment
//   load_twice      the same 16 bytes into both lanes
//   store_folded    the XOR of the two lanes
//   ^, &            bit by bit
//   aes_round       SubBytes, ShiftRows and MixColumns of each lane, then XOR with a round key
//
// Read once for each of Highway's targets, hence the toggling guard.
#if defined(KELMORA_CRYPTO_AEGIS_WORD_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KELMORA_CRYPTO_AEGIS_WORD_INL_H
#undef KELMORA_CRYPTO_AEGIS_WORD_INL_H
#else
#define KELMORA_CRYPTO_AEGIS_WORD_INL_H
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "crypto/aegis/sliced_word.h"

HWY_BEFORE_NAMESPACE();
namespace kelmora::cipher::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128

// The one has no AESRound. The other's indexes memory with secret bytes, and branches on them.
using BasicWord = SlicedWord;

#else

constexpr hn::Full128<std::uint8_t> kLane;

/// A register for each lane. Without AES instructions, Highway makes a round out of shuffles within
/// registers, which take the same time for any data.
struct BasicWord {
    static BasicWord load(const std::uint8_t* bytes) {
        return {hn::LoadU(kLane, bytes), hn::LoadU(kLane, bytes + 16)};
    }
    static BasicWord load_twice(const std::uint8_t* lane) {
        return {hn::LoadU(kLane, lane), hn::LoadU(kLane, lane)};
    }
    void store(std::uint8_t* bytes) const {
        hn::StoreU(low, kLane, bytes);
        hn::StoreU(high, kLane, bytes + 16);
    }
    void store_folded(std::uint8_t* lane) const { hn::StoreU(low ^ high, kLane, lane); }

    BasicWord operator^(BasicWord other) const { return {low ^ other.low, high ^ other.high}; }
    BasicWord operator&(BasicWord other) const { return {low & other.low, high & other.high}; }
    BasicWord aes_round(BasicWord round_key) const {
        return {hn::AESRound(low, round_key.low), hn::AESRound(high, round_key.high)};
    }

    hn::Vec128<std::uint8_t> low;
    hn::Vec128<std::uint8_t> high;
};

#endif

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3

constexpr hn::Full256<std::uint8_t> kBothLanes;

/// Both lanes in one register.
struct VaesWord {
    static VaesWord load(const std::uint8_t* bytes) { return {hn::LoadU(kBothLanes, bytes)}; }
    static VaesWord load_twice(const std::uint8_t* lane) {
        return {hn::Combine(kBothLanes, hn::LoadU(kLane, lane), hn::LoadU(kLane, lane))};
    }
    void store(std::uint8_t* bytes) const { hn::StoreU(lanes, kBothLanes, bytes); }
    void store_folded(std::uint8_t* lane) const {
        hn::StoreU(hn::LowerHalf(kLane, lanes) ^ hn::UpperHalf(kLane, lanes), kLane, lane);
    }

    VaesWord operator^(VaesWord other) const { return {lanes ^ other.lanes}; }
    VaesWord operator&(VaesWord other) const { return {lanes & other.lanes}; }

    // Highway has this instruction only together with AVX-512, which many processors with VAES
    // lack.
    VaesWord aes_round(VaesWord round_key) const {
        VaesWord result;
        asm("vaesenc %2, %1, %0"
            : "=v"(result.lanes.raw)
            : "v"(lanes.raw), "v"(round_key.lanes.raw));
        return result;
    }

    hn::Vec256<std::uint8_t> lanes;
};

#else

using VaesWord = BasicWord;

#endif

}  // namespace kelmora::cipher::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
