#include "peer/error.h"

#include <utility>

namespace kelmora {

std::string_view error_text(PeerError error) {
    using enum PeerError;
    switch (error) {
        case Crypto: return "Crypto error: {}";
        case AgreementPkNotPresent: return "Agreement pk not present";
        case AgreementSkNotPresent: return "Agreement sk not present";
        case LookupFailed: return "Failed to look up super peer address {}: {}";
        case ResolveTimeout:
            return "Timeout of {} ms exceeded while attempting to resolve super peer host {}";
        case EmptyResolve: return "Empty result on super peer host resolve";
    }
    std::unreachable();
}

}  // namespace kelmora
