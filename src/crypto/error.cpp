#include "crypto/error.h"

#include <utility>

namespace kelmora {

std::string_view error_text(CryptoError error) {
    using enum CryptoError;
    switch (error) {
        case SessionKeysIdentical: return "Generated session keys are identical";
        case Curve: return "An elliptic-curve cryptographic operation failed";
        case Aegis: return "An AEGIS cryptographic error occurred";
        case AegisConversion: return "An AEGIS conversion error occurred";
        case InvalidHex: return "Invalid hex string: {}";
        case InvalidHmac: return "Invalid HMAC";
    }
    std::unreachable();
}

std::string_view error_text(HexError error) {
    using enum HexError;
    switch (error) {
        case InvalidLength: return "Invalid hex string length";
        case InvalidCharacter: return "Invalid hex character: {}";
    }
    std::unreachable();
}

}  // namespace kelmora
