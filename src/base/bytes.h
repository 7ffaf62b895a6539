#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kelmora {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

/// N bytes that mean one thing: values with different tags do not mix.
template <std::size_t N, class Tag>
struct FixedBytes {
    static constexpr std::size_t kSize = N;

    static FixedBytes from(std::span<const std::uint8_t, N> source) {
        FixedBytes value;
        std::ranges::copy(source, value.bytes.begin());
        return value;
    }

    friend auto operator<=>(const FixedBytes&, const FixedBytes&) = default;

    std::array<std::uint8_t, N> bytes{};
};

template <std::integral T>
T load_be(std::span<const std::uint8_t, sizeof(T)> source) {
    T value;
    std::memcpy(&value, source.data(), sizeof value);
    return std::endian::native == std::endian::big ? value : std::byteswap(value);
}

template <std::integral T>
std::array<std::uint8_t, sizeof(T)> to_be(T value) {
    return std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(
        std::endian::native == std::endian::big ? value : std::byteswap(value));
}

template <std::integral T>
std::array<std::uint8_t, sizeof(T)> to_le(T value) {
    return to_be(std::byteswap(value));
}

}  // namespace kelmora
