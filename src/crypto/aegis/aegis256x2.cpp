#include <sodium.h>

#include "base/simd_dispatch.h"
#include "crypto/aegis/pass.h"

// Highway reads this file again for each target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "crypto/aegis/aegis256x2.cpp"
#include <hwy/foreach_target.h>

#include "crypto/aegis/word-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kelmora::cipher::HWY_NAMESPACE {
namespace {

using Lane = std::array<std::uint8_t, kLaneSize>;

constexpr Lane kC0{0x00, 0x01, 0x01, 0x02, 0x03, 0x05, 0x08, 0x0d,
                   0x15, 0x22, 0x37, 0x59, 0x90, 0xe9, 0x79, 0x62};
constexpr Lane kC1{0xdb, 0x3d, 0x18, 0x55, 0x6d, 0xc2, 0x2f, 0xf1,
                   0x20, 0x11, 0x31, 0x42, 0x73, 0xb5, 0x28, 0xdd};

/// What sets the lanes apart: each starts with its own index and the highest index.
constexpr auto kContext =
    std::bit_cast<std::array<std::uint8_t, kWordSize>>(std::array{Lane{0, 1}, Lane{1, 1}});

/// A word loaded `n` bytes ahead of the middle is a mask for its first `n` bytes.
constexpr auto kOnesThenZeros = [] {
    std::array<std::uint8_t, 2 * kWordSize> bytes{};
    std::fill_n(bytes.begin(), kWordSize, 0xFF);
    return bytes;
}();

template <class Word>
class State {
public:
    State(Key key, Nonce nonce) {
        const Word k0 = Word::load_twice(&key[0]);
        const Word k1 = Word::load_twice(&key[kLaneSize]);
        const Word kn0 = k0 ^ Word::load_twice(&nonce[0]);
        const Word kn1 = k1 ^ Word::load_twice(&nonce[kLaneSize]);
        s0_ = kn0;
        s1_ = kn1;
        s2_ = Word::load_twice(kC1.data());
        s3_ = Word::load_twice(kC0.data());
        s4_ = k0 ^ s3_;
        s5_ = k1 ^ s2_;
        for (int round = 0; round < 4; ++round) {
            update_with_context(k0);
            update_with_context(k1);
            update_with_context(kn0);
            update_with_context(kn1);
        }
    }

    void absorb(const Padded<const std::uint8_t>& data) {
        for (std::size_t at = 0; at < data.whole.size(); at += kWordSize) {
            update(Word::load(&data.whole[at]));
        }
        if (!data.rest.empty()) update(Word::load(data.last_word.data()));
    }

    template <Direction kDirection>
    void turn(Padded<std::uint8_t>& text) {
        const MutableBytes whole = text.whole;
        for (std::size_t at = 0; at < whole.size(); at += kWordSize) {
            turn_word<kDirection>(&whole[at], keystream());
        }
        if (text.rest.empty()) return;
        // The padding stays zero: the state needs that, and no spare keystream reaches memory.
        const Word mask = Word::load(&kOnesThenZeros[kWordSize - text.rest.size()]);
        turn_word<kDirection>(text.last_word.data(), keystream() & mask);
    }

    void finish(const Lane& lengths, std::span<std::uint8_t, kTagSize> tag) {
        const Word closing = s3_ ^ Word::load_twice(lengths.data());
        for (int round = 0; round < 7; ++round) update(closing);
        (s0_ ^ s1_ ^ s2_ ^ s3_ ^ s4_ ^ s5_).store_folded(tag.data());
    }

private:
    void update(Word message) {
        // The same as a round keyed with `s0_ ^ message`, but the XOR does not hold up the round.
        const Word next_s0 = s5_.aes_round(message) ^ s0_;
        s5_ = s4_.aes_round(s5_);
        s4_ = s3_.aes_round(s4_);
        s3_ = s2_.aes_round(s3_);
        s2_ = s1_.aes_round(s2_);
        s1_ = s0_.aes_round(s1_);
        s0_ = next_s0;
    }

    void update_with_context(Word message) {
        const Word context = Word::load(kContext.data());
        s3_ = s3_ ^ context;
        s5_ = s5_ ^ context;
        update(message);
    }

    Word keystream() const { return s1_ ^ s4_ ^ s5_ ^ (s2_ & s3_); }

    template <Direction kDirection>
    void turn_word(std::uint8_t* bytes, Word stream) {
        const Word input = Word::load(bytes);
        const Word output = input ^ stream;
        output.store(bytes);
        update(kDirection == Direction::Encrypt ? input : output);
    }

    Word s0_{}, s1_{}, s2_{}, s3_{}, s4_{}, s5_{};
};

Lane lengths_of(const Pass& pass) {
    return std::bit_cast<Lane>(
        std::array{to_le(pass.associated_data.bit_count()), to_le(pass.text.bit_count())});
}

/// Flattened, so that the state lives in registers.
template <class Word>
HWY_FLATTEN void run_with(Pass& pass, std::span<std::uint8_t, kTagSize> tag) {
    const Lane lengths = lengths_of(pass);
    State<Word> state(pass.key, pass.nonce);
    state.absorb(pass.associated_data);
    if (pass.direction == Direction::Encrypt) {
        state.template turn<Direction::Encrypt>(pass.text);
    } else {
        state.template turn<Direction::Decrypt>(pass.text);
    }
    state.finish(lengths, tag);
}

/// Never inlined: its caller wipes the stack that it has used.
[[maybe_unused]] HWY_NOINLINE void run(Pass& pass, std::span<std::uint8_t, kTagSize> tag,
                                       bool vaes) {
    if (vaes) return run_with<VaesWord>(pass, tag);
    run_with<BasicWord>(pass, tag);
}

}  // namespace
}  // namespace kelmora::cipher::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelmora::cipher {

void run_aegis256x2(Pass& pass, std::span<std::uint8_t, kTagSize> tag) {
    const simd::Form& form = simd::current_form();
    KELMORA_SIMD_DISPATCH(form, run)(pass, tag, form.vaes);
    // Only with VAES does the state fit the registers. The other forms spill some of it.
    if (!form.vaes) sodium_stackzero(form.target == simd::Target::Portable ? 4096 : 1024);
}

}  // namespace kelmora::cipher
#endif
