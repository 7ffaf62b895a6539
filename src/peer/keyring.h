#pragma once

#include <optional>

#include "identity/identity.h"
#include "peer/error.h"

namespace kelmora {

/// What both kinds of peer are: a name and, exactly when arming is on, the keys shared with it.
class Keyring {
public:
    explicit Keyring(const PublicKey& key) : key_(key) {}

    /// Comes before the peer is entered anywhere. `own` is absent when arming is off.
    Result<void, PeerError> agree_on_keys(const std::optional<AgreementKeyPair>& own) {
        if (!own) return {};
        const auto keys = session_keys_with(*own, key_);
        if (!keys) return fail(PeerError::Crypto, keys.error());
        session_keys_ = *keys;
        return {};
    }

    const PublicKey& key() const { return key_; }
    const SessionKey* tx_key() const { return session_keys_ ? &session_keys_->tx : nullptr; }
    const SessionKey* rx_key() const { return session_keys_ ? &session_keys_->rx : nullptr; }

private:
    PublicKey key_;
    std::optional<SessionKeys> session_keys_;
};

}  // namespace kelmora
