#pragma once

#include "base/bytes.h"
#include "crypto/error.h"
#include "crypto/secret.h"

namespace kelmora {

using AgreementPublicKey = FixedBytes<32, struct AgreementPublicKeyTag>;
using AgreementSecret = Secret<32, struct AgreementSecretTag>;
using SessionKey = Secret<32, struct SessionKeyTag>;

/// An identity's keys in their X25519 form.
struct AgreementKeyPair {
    AgreementPublicKey agreement_pk;
    AgreementSecret agreement_sk;
};

/// One side's `tx` is the other side's `rx`.
struct SessionKeys {
    SessionKey tx;
    SessionKey rx;
};

AgreementSecret to_agreement_sk(std::span<const std::uint8_t, 32> ed25519_seed);

/// Fails for bytes that are no point of the prime-order subgroup. No seed gives such a key.
Result<AgreementPublicKey, CryptoError> to_agreement_pk(
    std::span<const std::uint8_t, 32> ed25519_public_key);

Result<SessionKeys, CryptoError> derive_session_keys(const AgreementPublicKey& own_pk,
                                                     const AgreementSecret& own_sk,
                                                     const AgreementPublicKey& peer_pk);

}  // namespace kelmora
