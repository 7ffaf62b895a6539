#include "message/arming.h"

#include "crypto/random.h"

namespace kelmora {
namespace {

struct ArmedFields {
    explicit ArmedFields(MutableBytes region)
        : key(region.first<cipher::kKeySize>()),
          tag(region.subspan<cipher::kKeySize, cipher::kTagSize>()),
          text(region.subspan(ArmedBody::kOverhead)) {}

    std::span<std::uint8_t, cipher::kKeySize> key;
    std::span<std::uint8_t, cipher::kTagSize> tag;
    MutableBytes text;
};

}  // namespace

MessageResult<void> arm(MutableBytes region, ByteView associated_data, const SessionKey& tx_key) {
    if (region.size() < ArmedBody::kOverhead) {
        return fail(MessageError::ArmBodyTooShort, region.size(), ArmedBody::kOverhead);
    }
    const ArmedFields body(region);
    random_bytes(body.key);
    cipher::encrypt(body.text, body.tag, associated_data, body.key, tx_key.bytes);
    return {};
}

MessageResult<ByteView> disarm(MutableBytes region, ByteView associated_data,
                               const SessionKey& rx_key) {
    if (region.size() < ArmedBody::kOverhead) {
        return fail(MessageError::DisarmBodyTooShort, region.size(), ArmedBody::kOverhead);
    }
    const ArmedFields body(region);
    if (!cipher::decrypt(body.text, body.tag, associated_data, body.key, rx_key.bytes)) {
        return fail(MessageError::Decrypt, "Invalid tag");
    }
    return body.text;
}

}  // namespace kelmora
