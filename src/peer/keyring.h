#pragma once

#include <optional>

#include "identity/identity.h"
#include "peer/error.h"

namespace kelmora {

/// What both kinds of peer are: a name and, exactly when arming is on, the keys shared with it.
class Keyring {
public:
    /// `own` is absent when arming is off.
    static Result<Keyring, PeerError> derive(const PublicKey& peer,
                                             const std::optional<AgreementKeyPair>& own) {
        if (!own) return Keyring(peer, std::nullopt);
        const auto keys = session_keys_with(*own, peer);
        if (!keys) return fail(PeerError::Crypto, keys.error());
        return Keyring(peer, *keys);
    }

    const PublicKey& key() const { return key_; }
    const SessionKey* tx_key() const { return session_keys_ ? &session_keys_->tx : nullptr; }
    const SessionKey* rx_key() const { return session_keys_ ? &session_keys_->rx : nullptr; }

private:
    Keyring(const PublicKey& key, std::optional<SessionKeys> session_keys)
        : key_(key), session_keys_(std::move(session_keys)) {}

    PublicKey key_;
    std::optional<SessionKeys> session_keys_;
};

}  // namespace kelmora
