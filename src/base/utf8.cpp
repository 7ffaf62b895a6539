/*
 * Walks through text one UTF-8 sequence at a time, and builds validation, repair and splitting on
 * that one walk. `first_sequence` decodes the front of the text, and `for_each_sequence` hands the
 * result to a visitor and moves on by its length. An invalid sequence still covers at least one
 * byte, so the walk ends for any input.
 */
#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace kelmora {
namespace {

/// A range of first bytes. Narrowing the second byte shuts out overlong forms, surrogates and
/// everything above U+10FFFF.
struct Lead {
    std::uint8_t first, last;
    std::uint8_t length;
    std::uint8_t second_min, second_max;
};

constexpr std::array<Lead, 8> kLeads{{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

struct Sequence {
    std::string_view bytes;
    std::optional<char32_t> code_point;  ///< None when the bytes are not valid.
};

// `text` must not be empty.
Sequence first_sequence(std::string_view text) {
    const auto first = static_cast<std::uint8_t>(text.front());
    if (first < 0x80) return {text.substr(0, 1), first};

    const auto* lead = std::ranges::find_if(
        kLeads, [&](const Lead& range) { return first >= range.first && first <= range.last; });
    // A stray continuation byte, 0xC0, 0xC1 and anything from 0xF5 up count as one invalid byte
    // each.
    if (lead == kLeads.end()) return {text.substr(0, 1), std::nullopt};

    // Keeps the payload bits of the first byte. For E2 82 AC the mask is 0x0F, which leaves 2; the
    // next bytes make it 0x82 and then 0x20AC.
    char32_t code_point = first & (0x7FU >> lead->length);
    for (std::size_t i = 1; i < lead->length; ++i) {
        // Past the end, a zero stands in. It fits no range, so a truncated sequence is invalid.
        const auto byte = static_cast<std::uint8_t>(i < text.size() ? text[i] : '\0');
        const bool fits =
            i == 1 ? byte >= lead->second_min && byte <= lead->second_max : (byte & 0xC0) == 0x80;
        // Leaves out the byte that did not fit, which may start a sequence of its own: E2 82 41
        // gives an invalid E2 82, then a valid 41.
        if (!fits) return {text.substr(0, i), std::nullopt};
        code_point = code_point << 6 | (byte & 0x3FU);
    }
    return {text.substr(0, lead->length), code_point};
}

template <class Visitor>
void for_each_sequence(std::string_view text, Visitor visit) {
    while (!text.empty()) {
        const Sequence sequence = first_sequence(text);
        visit(sequence);
        text.remove_prefix(sequence.bytes.size());
    }
}

bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    bool valid = true;
    for_each_sequence(text, [&](const Sequence& s) { valid = valid && s.code_point.has_value(); });
    return valid;
}

std::string to_valid_utf8(std::string_view text) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string valid;
    for_each_sequence(text,
                      [&](const Sequence& s) { valid += s.code_point ? s.bytes : kReplacement; });
    return valid;
}

// The pieces point into `text` and are good only as long as its bytes are.
std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    bool in_piece = false;
    for_each_sequence(text, [&](const Sequence& s) {
        // Invalid bytes are not blank, so they stay part of a piece.
        const bool blank = s.code_point && is_whitespace(*s.code_point);
        if (!blank && in_piece) {
            pieces.back() = std::string_view(pieces.back().begin(), s.bytes.end());
        } else if (!blank) {
            pieces.push_back(s.bytes);
        }
        in_piece = !blank;
    });
    return pieces;
}

}  // namespace kelmora
