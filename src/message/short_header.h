#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/hex.h"
#include "message/arming.h"
#include "message/error.h"

namespace kelmora {

/// The name under which a node wants to hear from one peer. 0 means none.
struct ShortId {
    static ShortId from(std::span<const std::uint8_t, 4> bytes) {
        return {load_be<std::uint32_t>(bytes)};
    }

    std::array<std::uint8_t, 4> bytes() const { return to_be(value); }
    explicit operator bool() const { return value != 0; }

    friend bool operator==(ShortId, ShortId) = default;
    friend std::string to_string(ShortId id) { return hex_encode(id.bytes()); }

    std::uint32_t value = 0;
};

/// An APP that starts with nothing but the receiver's short id. No flag says whether it is armed:
/// it is whenever the two sides hold keys.
struct ShortHeader {
    static constexpr std::size_t kSize = 4;

    static constexpr std::size_t packet_size(std::size_t payload_size, const SessionKey* tx_key) {
        return kSize + ArmedBody::overhead(tx_key) + payload_size;
    }

    static MessageResult<Bytes> build(ShortId id, const SessionKey* tx_key, ByteView payload);

    /// The payload, within `packet`.
    static MessageResult<ByteView> parse(MutableBytes packet, const SessionKey* rx_key);
};

}  // namespace kelmora
