#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelmora {

bool is_valid_utf8(std::string_view text);

/// With U+FFFD for each sequence that is not valid.
std::string to_valid_utf8(std::string_view text);

/// The pieces between runs of Unicode white space. None of them is empty.
std::vector<std::string_view> split_whitespace(std::string_view text);

}  // namespace kelmora
