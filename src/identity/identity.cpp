#include "identity/identity.h"

#include "crypto/random.h"
#include "crypto/sodium_init.h"

namespace kelmora {

Identity Identity::generate() {
    Secret<32> seed;
    random_bytes(seed.bytes);
    return from_seed(seed.bytes, {});
}

Identity Identity::from_seed(std::span<const std::uint8_t, 32> seed, ProofOfWork pow) {
    init_sodium();
    Identity id{{}, {}, pow};
    crypto_sign_seed_keypair(id.public_key.bytes.data(), id.secret_key.bytes.data(), seed.data());
    return id;
}

Identity Identity::from_secret_key(const SecretKey& secret_key, ProofOfWork pow) {
    return {secret_key, PublicKey::from(std::span(secret_key.bytes).last<32>()), pow};
}

Result<AgreementKeyPair, CryptoError> Identity::agreement_keys() const {
    auto pk = to_agreement_pk(public_key.bytes);
    if (!pk) return propagate(pk);
    return AgreementKeyPair{*pk, to_agreement_sk(std::span(secret_key.bytes).first<32>())};
}

Result<SessionKeys, CryptoError> session_keys_with(const AgreementKeyPair& own,
                                                   const PublicKey& peer) {
    auto peer_pk = to_agreement_pk(peer.bytes);
    if (!peer_pk) return propagate(peer_pk);
    return derive_session_keys(own.agreement_pk, own.agreement_sk, *peer_pk);
}

}  // namespace kelmora
