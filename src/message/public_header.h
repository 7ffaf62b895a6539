#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "crypto/agreement.h"
#include "identity/pow.h"
#include "identity/public_key.h"
#include "message/error.h"

namespace kelmora {

using MagicNumber = FixedBytes<4, struct MagicNumberTag>;
inline constexpr MagicNumber kMagicNumber{{0x1E, 0x3F, 0x50, 0x01}};
std::string to_string(const MagicNumber& magic);

enum class MessageType : std::uint8_t { ACK, APP, HELLO, UNITE };
std::string_view to_string(MessageType type);

struct NetworkId {
    friend bool operator==(NetworkId, NetworkId) = default;
    friend std::string to_string(NetworkId id) { return std::to_string(id.value); }

    std::int32_t value = 0;
};

/// What a builder needs besides the body.
struct Envelope {
    NetworkId network_id;
    PublicKey sender;
    ProofOfWork pow;
    PublicKey recipient;
    const SessionKey* tx_key;  ///< Null leaves the body unarmed.
};

/// A view of the 79 bytes that start every packet but a short-header APP.
class PublicHeader {
public:
    static constexpr std::size_t kSize = 79;
    static constexpr std::size_t kHopCountOffset = 4;
    static constexpr std::uint8_t FLAG_ARMED = 0x10;

    struct Parsed;

    /// Checks the length, the magic number and the type, and nothing else.
    static MessageResult<Parsed> parse(MutableBytes packet);

    static PublicHeader write(std::span<std::uint8_t, kSize> out, const Envelope& envelope,
                              MessageType type);

    std::uint8_t hop_count() const { return bytes_[kHopCountOffset]; }
    std::uint8_t flags() const { return bytes_[kFlags]; }
    bool armed() const { return (flags() & FLAG_ARMED) != 0; }
    NetworkId network_id() const { return {load_be<std::int32_t>(bytes_.subspan<kNetwork, 4>())}; }
    PublicKey recipient() const { return PublicKey::from(bytes_.subspan<kRecipient, 32>()); }
    PublicKey sender() const { return PublicKey::from(bytes_.subspan<kSender, 32>()); }
    ProofOfWork pow() const { return {load_be<std::int32_t>(bytes_.subspan<kPow, 4>())}; }
    MessageType type() const { return MessageType{bytes_[kType]}; }

    /// The hop count stays outside the associated data: relays rewrite it.
    ByteView associated_data() const { return bytes_.subspan<kFlags>(); }

    /// The plain body: disarmed in place if there is a key and the header says that it is armed.
    MessageResult<ByteView> open(MutableBytes body, const SessionKey* rx_key) const;

private:
    static constexpr std::size_t kFlags = 5;
    static constexpr std::size_t kNetwork = 6;
    static constexpr std::size_t kRecipient = 10;
    static constexpr std::size_t kSender = 42;
    static constexpr std::size_t kPow = 74;
    static constexpr std::size_t kType = 78;

    explicit PublicHeader(std::span<const std::uint8_t, kSize> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t, kSize> bytes_;
};

struct PublicHeader::Parsed {
    PublicHeader header;
    MutableBytes body;
};

}  // namespace kelmora
