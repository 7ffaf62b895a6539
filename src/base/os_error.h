/*
 * Carries `errno` values as a typed error in `std::expected`, so that a failed system call can be
 * returned, compared and put into words.
 */
#pragma once

#include <cerrno>
#include <expected>
#include <string>
#include <system_error>

#include "base/format.h"

namespace kelmora {

/// An `errno` value.
struct OsError {
    friend bool operator==(OsError, OsError) = default;
    friend std::string to_string(OsError error) {
        return std::system_category().message(error.code);
    }

    int code = 0;
};

template <class T>
using OsResult = std::expected<T, OsError>;

// The default argument is read at each call, so call this before anything else can overwrite
// `errno`.
inline std::unexpected<OsError> os_failure(int code = errno) {
    return std::unexpected(OsError{code});
}

/// Repeats a system call that a signal has interrupted.
template <class Call>
auto retry_interrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace kelmora
