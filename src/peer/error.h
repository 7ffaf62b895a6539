#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace kelmora {

enum class PeerError : std::uint8_t {
    Crypto,
    AgreementPkNotPresent,
    AgreementSkNotPresent,
    LookupFailed,
    ResolveTimeout,
    EmptyResolve,
};

std::string_view error_text(PeerError error);

}  // namespace kelmora
