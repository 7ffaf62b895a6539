#pragma once

#include "crypto/agreement.h"
#include "crypto/secret.h"
#include "identity/pow.h"
#include "identity/public_key.h"

namespace kelmora {

/// The Ed25519 seed, followed by the public key.
using SecretKey = Secret<64, struct SecretKeyTag>;

struct Identity {
    /// A new key pair. Its proof of work is still to be found.
    static Identity generate();

    static Identity from_seed(std::span<const std::uint8_t, 32> seed, ProofOfWork pow);

    /// Checks neither that the two halves belong together nor the proof of work.
    static Identity from_secret_key(const SecretKey& secret_key, ProofOfWork pow);

    Result<AgreementKeyPair, CryptoError> agreement_keys() const;

    SecretKey secret_key;
    PublicKey public_key;
    ProofOfWork pow;
};

/// The keys that the owner of `own` shares with `peer`.
Result<SessionKeys, CryptoError> session_keys_with(const AgreementKeyPair& own,
                                                   const PublicKey& peer);

}  // namespace kelmora
