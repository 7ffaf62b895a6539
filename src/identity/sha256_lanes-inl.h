// Read once for each of Highway's targets, hence the toggling guard.
#if defined(KELMORA_IDENTITY_SHA256_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KELMORA_IDENTITY_SHA256_LANES_INL_H
#undef KELMORA_IDENTITY_SHA256_LANES_INL_H
#else
#define KELMORA_IDENTITY_SHA256_LANES_INL_H
#endif

#include <hwy/highway.h>

#include <array>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
/// SHA-256's compression function, on another block in each lane of a vector.
namespace kelmora::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<std::uint32_t> kLanes;
using Words = hn::Vec<decltype(kLanes)>;

constexpr std::array<std::uint32_t, 64> kRoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

template <int A, int B, int C>
HWY_INLINE Words big_sigma(Words x) {
    return hn::Xor3(hn::RotateRight<A>(x), hn::RotateRight<B>(x), hn::RotateRight<C>(x));
}

template <int A, int B, int C>
HWY_INLINE Words small_sigma(Words x) {
    return hn::Xor3(hn::RotateRight<A>(x), hn::RotateRight<B>(x), hn::ShiftRight<C>(x));
}

/// The first 32 bits of the digest, given the state before the last block, and that block.
HWY_INLINE Words digest_head(const std::array<std::uint32_t, 8>& state, std::array<Words, 16> w) {
    Words a = hn::Set(kLanes, state[0]), b = hn::Set(kLanes, state[1]);
    Words c = hn::Set(kLanes, state[2]), d = hn::Set(kLanes, state[3]);
    Words e = hn::Set(kLanes, state[4]), f = hn::Set(kLanes, state[5]);
    Words g = hn::Set(kLanes, state[6]), h = hn::Set(kLanes, state[7]);

    // Unrolled, the shuffling of a to h costs nothing, and words known to be zero fall away.
    HWY_UNROLL(64)
    for (std::size_t i = 0; i < 64; ++i) {
        if (i >= 16) {
            w[i % 16] += small_sigma<7, 18, 3>(w[(i - 15) % 16]) + w[(i - 7) % 16] +
                         small_sigma<17, 19, 10>(w[(i - 2) % 16]);
        }
        const Words choice = g ^ (e & (f ^ g));
        const Words majority = b ^ ((a ^ b) & (b ^ c));
        const Words sum =
            h + w[i % 16] + hn::Set(kLanes, kRoundConstants[i]) + choice + big_sigma<6, 11, 25>(e);
        h = g, g = f, f = e, e = d + sum;
        d = c, c = b, b = a, a = sum + majority + big_sigma<2, 13, 22>(a);
    }
    return a + hn::Set(kLanes, state[0]);
}

}  // namespace kelmora::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
