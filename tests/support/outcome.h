#pragma once

#include <expected>
#include <string>

namespace kelmora::test {

/// The text of the error, or "no error".
template <class T, class E>
std::string error_of(const std::expected<T, E>& result) {
    return result ? "no error" : to_string(result.error());
}

}  // namespace kelmora::test
