#include "crypto/siphash.h"

#include <bit>

#include "crypto/random.h"

namespace kelmora {
namespace {

struct SipState {
    void round() {
        v0 += v1;
        v2 += v3;
        v1 = std::rotl(v1, 13) ^ v0;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 = std::rotl(v0, 32) + v3;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }

    std::uint64_t v0, v1, v2, v3;
};

}  // namespace

std::uint64_t siphash13(const SipKey& key, ByteView message) {
    SipState state{key[0] ^ 0x736f6d6570736575, key[1] ^ 0x646f72616e646f6d,
                   key[0] ^ 0x6c7967656e657261, key[1] ^ 0x7465646279746573};

    std::uint64_t last = static_cast<std::uint64_t>(message.size()) << 56;
    for (; message.size() >= 8; message = message.subspan(8)) {
        state.absorb(std::byteswap(load_be<std::uint64_t>(message.first<8>())));
    }
    for (std::size_t i = 0; i < message.size(); ++i) last |= std::uint64_t{message[i]} << (8 * i);
    state.absorb(last);

    state.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::size_t keyed_hash(ByteView message) {
    static const auto key = std::bit_cast<SipKey>(random_array<sizeof(SipKey)>());
    return static_cast<std::size_t>(siphash13(key, message));
}

}  // namespace kelmora
