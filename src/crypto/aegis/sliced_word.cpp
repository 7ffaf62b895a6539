/*
 * Computes AES rounds on two blocks at once with bit operations alone. Loading turns 32 bytes into
 * eight planes of 32 bits, so that one operation on a plane acts on the same bit of every byte.
 * `aes_round` takes the planes through the S-box, the row shift and the column mix, and then adds
 * the round key. Multiplication in the field gathers up to 15 planes, which `reduce` folds back to
 * eight. No branch and no index depends on the data.
 */
#include "crypto/aegis/sliced_word.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace kelmora::cipher {
namespace {

using Planes = SlicedWord::Planes;

/// 32 polynomials over GF(2), not yet reduced to bytes.
using Product = std::array<std::uint32_t, 15>;

// With a `count` of 16, the upper half of each plane stays zero. `load_twice` relies on that when
// it ORs in the second copy.
Planes slice(const std::uint8_t* bytes, std::size_t count) {
    Planes planes{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t byte = bytes[i];
        for (std::size_t p = 0; p < 8; ++p) planes[p] |= ((byte >> p) & 1) << i;
    }
    return planes;
}

void unslice(const Planes& planes, std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t byte = 0;
        for (std::size_t p = 0; p < 8; ++p) byte |= ((planes[p] >> i) & 1) << p;
        bytes[i] = static_cast<std::uint8_t>(byte);
    }
}

template <class Operation, class... Operands>
Planes each_plane(Operation operation, const Operands&... operands) {
    Planes result;
    for (std::size_t p = 0; p < 8; ++p) result[p] = operation(operands[p]...);
    return result;
}

/// Modulo x^8 + x^4 + x^3 + x + 1.
Planes reduce(Product product) {
#pragma GCC unroll 7
    // Goes from the top down, because folding a plane can fill others that still have to be
    // folded: plane 14 goes into 10, 9, 7 and 6, and then 10 and 9 have their turn.
    for (std::size_t p = 14; p >= 8; --p) {
        product[p - 4] ^= product[p];
        product[p - 5] ^= product[p];
        product[p - 7] ^= product[p];
        product[p - 8] ^= product[p];
    }
    return each_plane(std::identity(), product);
}

Planes multiply(const Planes& a, const Planes& b) {
    Product product{};
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) {
#pragma GCC unroll 8
        // AND multiplies two bits and XOR adds without a carry. The highest index is 7 + 7 = 14.
        for (std::size_t j = 0; j < 8; ++j) product[i + j] ^= a[i] & b[j];
    }
    return reduce(product);
}

Planes square(const Planes& a) {
    Product product{};
    // Over GF(2) the cross terms of a square cancel out, so bit `p` just moves to `2p`.
    for (std::size_t p = 0; p < 8; ++p) product[2 * p] = a[p];
    return reduce(product);
}

Planes times_two(const Planes& a) {
    Product product{};
    std::ranges::copy(a, product.begin() + 1);
    return reduce(product);
}

/// x^254: the inverse, and 0 for 0.
Planes invert(const Planes& x) {
    const Planes x2 = square(x);
    const Planes x3 = multiply(x2, x);
    const Planes x12 = square(square(x3));
    const Planes x15 = multiply(x12, x3);
    const Planes x240 = square(square(square(square(x15))));
    // The exponents add up: 240 + 12 + 2 = 254.
    return multiply(multiply(x240, x12), x2);
}

Planes sub_bytes(const Planes& planes) {
    constexpr std::uint32_t kAffineConstant = 0x63;
    const Planes inverse = invert(planes);
    Planes result;
    for (std::size_t p = 0; p < 8; ++p) {
        // Spreads one bit of the constant over all bytes, as all zeros or all ones. 0x63 thus
        // inverts planes 0, 1, 5 and 6.
        result[p] = 0 - ((kAffineConstant >> p) & 1);
        // Bit `p` is the XOR of five bits of the inverse, counting down from `p` and around: for
        // bit 0 these are 0, 7, 6, 5 and 4.
        for (std::size_t back = 0; back < 5; ++back) result[p] ^= inverse[(p + 8 - back) % 8];
    }
    return result;
}

/// Rotates each group of `Width` bits to the right. A block is 16 bits of a plane, a column 4.
template <unsigned Width, unsigned Count>
std::uint32_t rotate_groups(std::uint32_t plane) {
    // A one at the bottom of each group: 0x11111111 for a width of 4, and 0x00010001 for 16.
    constexpr std::uint32_t kLowestOfEach = ~0U / ((1U << Width) - 1);
    constexpr std::uint32_t kWrapping = kLowestOfEach * ((1U << Count) - 1);
    return ((plane & ~kWrapping) >> Count) | ((plane & kWrapping) << (Width - Count));
}

std::uint32_t shift_rows(std::uint32_t plane) {
    constexpr std::uint32_t kTopRow = 0x11111111;
    // Bytes lie column by column, so moving a row by one column is a rotation by 4 bits. Row 1
    // moves by one column, row 2 by two, row 3 by three.
    return (plane & kTopRow) | rotate_groups<16, 4>(plane & (kTopRow << 1)) |
           rotate_groups<16, 8>(plane & (kTopRow << 2)) |
           rotate_groups<16, 12>(plane & (kTopRow << 3));
}

/// Down each column, 2a + 3b + c + d, taken as 2(a + b) + b + (c + d).
Planes mix_columns(const Planes& a) {
    // Rotating right by one puts at each byte the one below it in its column, and the last wraps
    // to the first.
    const Planes b = each_plane(rotate_groups<4, 1>, a);
    const Planes a_b = each_plane(std::bit_xor(), a, b);
    const Planes c_d = each_plane(rotate_groups<4, 2>, a_b);
    return each_plane([](auto... terms) { return (terms ^ ...); }, times_two(a_b), b, c_d);
}

}  // namespace

SlicedWord SlicedWord::load(const std::uint8_t* bytes) {
    return {slice(bytes, 32)};
}

SlicedWord SlicedWord::load_twice(const std::uint8_t* lane) {
    return {each_plane([](std::uint32_t plane) { return plane | (plane << 16); }, slice(lane, 16))};
}

void SlicedWord::store(std::uint8_t* bytes) const {
    unslice(planes, bytes, 32);
}

void SlicedWord::store_folded(std::uint8_t* lane) const {
    // Brings bytes 16 to 31 down onto bytes 0 to 15. The upper half of the result is leftover that
    // `unslice` does not read.
    unslice(each_plane([](std::uint32_t plane) { return plane ^ (plane >> 16); }, planes), lane,
            16);
}

SlicedWord SlicedWord::operator^(const SlicedWord& other) const {
    return {each_plane(std::bit_xor(), planes, other.planes)};
}

SlicedWord SlicedWord::operator&(const SlicedWord& other) const {
    return {each_plane(std::bit_and(), planes, other.planes)};
}

[[gnu::flatten]] SlicedWord SlicedWord::aes_round(const SlicedWord& round_key) const {
    return SlicedWord{mix_columns(each_plane(shift_rows, sub_bytes(planes)))} ^ round_key;
}

}  // namespace kelmora::cipher
