#pragma once

#include <array>
#include <expected>
#include <string>

#include "base/format.h"

namespace kelmora {

/// One failure out of a family. The family is an enumeration with an `error_text` beside it,
/// which gives each member's text with a "{}" for each detail.
template <class Kind>
class Error {
public:
    template <class... Details>
    explicit Error(Kind kind, const Details&... details)
        : kind_(kind), details_{fmt::format("{}", details)...} {}

    Kind kind() const { return kind_; }

    friend bool operator==(const Error& error, Kind kind) { return error.kind_ == kind; }

    friend std::string to_string(const Error& error) {
        return fmt::format(fmt::runtime(error_text(error.kind_)), error.details_[0],
                           error.details_[1]);
    }

private:
    Kind kind_;
    std::array<std::string, 2> details_;
};

template <class T, class Kind>
using Result = std::expected<T, Error<Kind>>;

template <class Kind, class... Details>
std::unexpected<Error<Kind>> fail(Kind kind, const Details&... details) {
    return std::unexpected(Error<Kind>(kind, details...));
}

/// Hands a failed result's error on, as a result of any other value type.
template <class T, class E>
std::unexpected<E> propagate(std::expected<T, E>& failed) {
    return std::unexpected(std::move(failed.error()));
}

}  // namespace kelmora
