#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kelmora {

namespace format_detail {

// Ties with fmt's own catch-all, so that only a `to_string` written for the type is found.
template <class T>
void to_string(const T&) = delete;

template <class T>
concept HasToString = requires(const T& value) {
    { to_string(value) } -> std::convertible_to<std::string_view>;
};

}  // namespace format_detail

/// A type with a `to_string` beside it can stand for a "{}" in any log line or error.
template <class T>
concept Printable = format_detail::HasToString<T>;

template <class Range>
std::string join(const Range& items, std::string_view separator) {
    std::string text;
    std::string_view gap;
    for (const auto& item : items) {
        text += fmt::format("{}{}", gap, item);
        gap = separator;
    }
    return text;
}

/// Prints a range as "[a, b]", and does no work unless it is printed.
template <class Range>
struct Listed {
    explicit Listed(const Range& range) : items(range) {}

    friend std::string to_string(const Listed& list) {
        return fmt::format("[{}]", join(list.items, ", "));
    }

    const Range& items;
};

}  // namespace kelmora

template <kelmora::Printable T>
struct fmt::formatter<T> : fmt::formatter<std::string_view> {
    auto format(const T& value, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(to_string(value), context);
    }
};
