#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace kelmora {

/// The whole text as a number that fits `T`: digits after at most one sign, "-" only if signed.
template <std::integral T>
std::optional<T> parse_decimal(std::string_view text) {
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    T value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace kelmora
