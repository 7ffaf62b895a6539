#include <gtest/gtest.h>

#include "message/ack.h"
#include "message/app.h"
#include "message/endpoints.h"
#include "message/hello.h"
#include "message/known_packets.h"
#include "message/unite.h"
#include "support/outcome.h"

namespace kelmora::test {
namespace {

std::string size_error(std::string_view what) {
    return fmt::format(
        "{}: The conversion failed because the source was incorrectly sized to complete the "
        "conversion into the destination type.",
        what);
}

constexpr std::string_view kInvalidTag = "Decrypt failed: Invalid tag";

/// The body of a HELLO to a super peer, for which a node has no reader.
struct RawBody {
    static MessageResult<RawBody> parse(MutableBytes body, const PublicHeader& header,
                                        const SessionKey* rx_key) {
        auto plain = header.open(body, rx_key);
        if (!plain) return propagate(plain);
        return RawBody{*plain};
    }

    ByteView bytes;
};

std::string content(ByteView payload) {
    return {payload.begin(), payload.end()};
}
std::string content(const AckMessage& ack) {
    return to_string(ack.time);
}
std::string content(const AppMessage& app) {
    return content(app.payload);
}
std::string content(const HelloNodePeerMessage& hello) {
    return fmt::format("{} {}", hello.time, hello.short_id);
}
std::string content(const UniteMessage& unite) {
    return fmt::format("{} {}", unite.address, hex_encode(unite.endpoints));
}
std::string content(const RawBody& body) {
    return hex_encode(body.bytes);
}

// The readers work on a copy in a block of exactly its size, so that ASan sees a read beyond it.

template <class Message>
MessageResult<std::string> read_public(ByteView packet, const SessionKey* rx_key) {
    Bytes copy(packet.begin(), packet.end());
    auto parsed = PublicHeader::parse(copy);
    if (!parsed) return propagate(parsed);
    auto message = Message::parse(parsed->body, parsed->header, rx_key);
    if (!message) return propagate(message);
    return content(*message);
}

MessageResult<std::string> read_short(ByteView packet, const SessionKey* rx_key) {
    Bytes copy(packet.begin(), packet.end());
    auto payload = ShortHeader::parse(copy, rx_key);
    if (!payload) return propagate(payload);
    return content(*payload);
}

Bytes build_ack(const Envelope& envelope) {
    Bytes packet(200, 0xEE);
    packet.resize(AckMessage::build(packet, envelope, kKnownTime).value());
    return packet;
}
Bytes build_app(const Envelope& envelope) {
    return AppMessage::build(envelope, kKnownPayload).value();
}
Bytes build_node_hello(const Envelope& envelope) {
    return HelloNodePeerMessage::build(envelope, kKnownTime, kKnownShortId).value();
}
Bytes build_super_hello(const Envelope& envelope) {
    const Bytes offered = endpoints_to_bytes({{IpAddr::parse("10.1.2.3").value(), 22600}});
    return HelloSuperPeerMessage::build(envelope, kKnownTime, offered).value();
}
Bytes build_short(const Envelope& envelope) {
    return ShortHeader::build(kKnownShortId, envelope.tx_key, kKnownPayload).value();
}

constexpr std::string_view kUnited =
    "fcf6f51eafb927b8f27d468d8a834fa58021fb2fe97ba9f3dbaf4285b7eab283 "
    "0fa000000000000000000000ffff0a040506"
    "0fa120010db8000000000000000000000001";

Bytes build_unite(const Envelope& envelope) {
    const Bytes address = unhex(kUnited.substr(0, 64));
    return build_packet(envelope, MessageType::UNITE, {address, unhex(kUnited.substr(65))}).value();
}

struct Kind {
    std::string_view name;
    Bytes (*build)(const Envelope&);
    MessageResult<std::string> (*read)(ByteView, const SessionKey*);
    std::string_view content;
    std::string_view from = "alice";
    std::string_view to = "bob";
    std::size_t header_size = 79;
    std::string_view header_error = "Public header conversion failed";
    std::size_t least_body = 0;
    std::string_view body_error = "none";
};

constexpr std::array kKinds{
    Kind{.name = "ack",
         .build = build_ack,
         .read = read_public<AckMessage>,
         .content = "1700000000123456",
         .least_body = 8,
         .body_error = "ACK message conversion failed"},
    Kind{.name = "app",
         .build = build_app,
         .read = read_public<AppMessage>,
         .content = "hello, bob"},
    Kind{.name = "hello-node",
         .build = build_node_hello,
         .read = read_public<HelloNodePeerMessage>,
         .content = "1700000000123456 a1b2c3d4",
         .least_body = 12,
         .body_error = "HELLO message conversion failed"},
    Kind{.name = "hello-super",
         .build = build_super_hello,
         .read = read_public<RawBody>,
         .content = "00060a24182022400000000000000001584800000000000000000000ffff0a010203",
         .to = "relay"},
    Kind{.name = "unite",
         .build = build_unite,
         .read = read_public<UniteMessage>,
         .content = kUnited,
         .from = "relay",
         .to = "alice",
         .least_body = 32,
         .body_error = "Packet too short to contain a UNITE"},
    Kind{.name = "short",
         .build = build_short,
         .read = read_short,
         .content = "hello, bob",
         .header_size = 4,
         .header_error = "Short header conversion failed"},
};

class Packet : public testing::TestWithParam<Kind> {
protected:
    /// What the packet holds, or else the text of the error.
    std::string read(ByteView packet, const SessionKey* rx_key) const {
        const auto result = kind_.read(packet, rx_key);
        return result ? *result : error_of(result);
    }

    std::string error_when_cut_to(std::size_t size, bool armed) const {
        if (size < kind_.header_size) return size_error(kind_.header_error);
        const std::size_t body = size - kind_.header_size;
        if (!armed) return body < kind_.least_body ? size_error(kind_.body_error) : "no error";
        if (body < 48) return fmt::format("Disarming failed: body too short ({} < 48 bytes)", body);
        return std::string(kInvalidTag);
    }

    std::string outcome_when_changed_at(std::size_t at, ByteView packet) const {
        if (kind_.name == "short") return std::string(kInvalidTag);
        if (at < 4) {
            return fmt::format("Invalid magic number: MagicNumber([{}, {}, {}, {}])", +packet[0],
                               +packet[1], +packet[2], +packet[3]);
        }
        if (at == 4) return std::string(kind_.content);  // The hop count: relays rewrite it.
        // Without its flag nothing is decrypted. It is the dispatch that refuses such a packet.
        if ((packet[5] & 0x10) == 0) return read(packet, nullptr);
        if (packet[78] > 3) return fmt::format("Invalid message type: {}", +packet[78]);
        return std::string(kInvalidTag);
    }

    const Kind kind_ = GetParam();
    const Link link_{kind_.from, kind_.to};
    const Bytes plain_ = known_packet(kind_.name, "plain");
    const Bytes armed_ = known_packet(kind_.name, "armed");
};

INSTANTIATE_TEST_SUITE_P(, Packet, testing::ValuesIn(kKinds), [](const auto& test) {
    std::string name(test.param.name);
    std::ranges::replace(name, '-', '_');
    return name;
});

TEST_P(Packet, PlainOneIsBuiltByteForByte) {
    EXPECT_EQ(hex_encode(kind_.build(link_.plain())), hex_encode(plain_));
}

TEST_P(Packet, KnownOnesAreRead) {
    EXPECT_EQ(read(plain_, nullptr), kind_.content);
    EXPECT_EQ(read(armed_, &link_.rx_key), kind_.content);
}

TEST_P(Packet, OurArmedOneOpensWithTheRightKeyOnly) {
    const Bytes packet = kind_.build(link_.armed());
    ASSERT_EQ(packet.size(), armed_.size());
    EXPECT_EQ(hex_encode(ByteView(packet).first(kind_.header_size)),
              hex_encode(ByteView(armed_).first(kind_.header_size)));
    EXPECT_EQ(read(packet, &link_.rx_key), kind_.content);

    const Link reverse(kind_.to, kind_.from);
    EXPECT_EQ(read(packet, &reverse.rx_key), kInvalidTag);
}

TEST_P(Packet, EveryTruncationGetsItsError) {
    for (const bool armed : {false, true}) {
        const ByteView packet = armed ? armed_ : plain_;
        for (std::size_t size = 0; size < packet.size(); ++size) {
            ASSERT_EQ(error_of(kind_.read(packet.first(size), armed ? &link_.rx_key : nullptr)),
                      error_when_cut_to(size, armed))
                << size << " of " << packet.size() << " bytes";
        }
    }
}

TEST_P(Packet, EveryFlippedBitButTheHopCountGetsItsError) {
    for (std::size_t bit = 0; bit < armed_.size() * 8; ++bit) {
        Bytes packet = armed_;
        packet[bit / 8] ^= static_cast<std::uint8_t>(1 << bit % 8);
        ASSERT_EQ(read(packet, &link_.rx_key), outcome_when_changed_at(bit / 8, packet))
            << "byte " << bit / 8 << ", bit " << bit % 8;
    }
}

TEST(PublicHeader, ShowsEveryField) {
    const Link link("relay", "alice");
    Bytes packet = known_packet("unite", "plain");
    packet[4] = 7;
    packet[5] = 0xEF;
    const auto [header, body] = PublicHeader::parse(packet).value();
    EXPECT_EQ(header.hop_count(), 7);
    EXPECT_FALSE(header.armed());
    EXPECT_EQ(header.network_id(), kKnownNetwork);
    EXPECT_EQ(header.recipient(), link.to.public_key);
    EXPECT_EQ(header.sender(), link.from.public_key);
    EXPECT_EQ(header.pow(), link.from.pow);
    EXPECT_EQ(header.type(), MessageType::UNITE);
    EXPECT_EQ(body.data(), &packet[79]);
}

TEST(PublicHeader, IsCheckedForLengthThenMagicThenType) {
    Bytes packet(78, 200);
    EXPECT_EQ(error_of(PublicHeader::parse(packet)), size_error("Public header conversion failed"));
    packet.push_back(200);
    EXPECT_EQ(error_of(PublicHeader::parse(packet)),
              "Invalid magic number: MagicNumber([200, 200, 200, 200])");
    std::ranges::copy(unhex("1e3f5001"), packet.begin());
    EXPECT_EQ(error_of(PublicHeader::parse(packet)), "Invalid message type: 200");
    EXPECT_EQ(to_string(MessageType{200}), "ERROR");
}

TEST(Body, IsDisarmedOnlyGivenBothTheFlagAndAKey) {
    const Link link("alice", "bob");
    EXPECT_EQ(read_public<AppMessage>(known_packet("app", "plain"), &link.rx_key), "hello, bob");
    const Bytes armed = known_packet("app", "armed");
    EXPECT_EQ(read_public<AppMessage>(armed, nullptr), content(ByteView(armed).subspan(79)));
}

TEST(Body, IsMeasuredAfterDisarmingAndReadNoFurtherThanNeeded) {
    const Link link("alice", "bob");
    const auto read_ack = [&](const Bytes& body) {
        const Bytes packet = build_packet(link.armed(), MessageType::ACK, {body}).value();
        return read_public<AckMessage>(packet, &link.rx_key);
    };
    EXPECT_EQ(error_of(read_ack(Bytes(7))), size_error("ACK message conversion failed"));
    EXPECT_EQ(read_ack(unhex("0000000000000102ff")), "258");
}

TEST(Body, MayBeEmpty) {
    const Link link("alice", "bob");
    for (const Envelope& envelope : {link.plain(), link.armed()}) {
        const SessionKey* key = envelope.tx_key;
        EXPECT_EQ(read_public<AppMessage>(AppMessage::build(envelope, {}).value(), key), "");
        EXPECT_EQ(read_short(ShortHeader::build(kKnownShortId, key, {}).value(), key), "");
    }
}

TEST(Unite, HandsOnSixteenRecordsAtMost) {
    Bytes packet = known_packet("unite", "plain");
    packet.resize(79 + 32 + 20 * 18);
    const auto [header, body] = PublicHeader::parse(packet).value();
    const ByteView records = UniteMessage::parse(body, header, nullptr).value().endpoints;
    EXPECT_EQ(records.data(), &packet[79 + 32]);
    EXPECT_EQ(records.size(), 16 * 18);
}

TEST(Ack, WritesNothingIntoABufferThatIsTooSmall) {
    const Link link("alice", "bob");
    for (const auto& [envelope, needed] : {std::pair(link.plain(), 87U), {link.armed(), 135U}}) {
        for (std::size_t size = 0; size < needed; ++size) {
            Bytes buffer(size, 0xEE);
            ASSERT_EQ(error_of(AckMessage::build(buffer, envelope, kKnownTime)),
                      size_error("Build ACK message failed"));
            ASSERT_EQ(buffer, Bytes(size, 0xEE));
        }
        Bytes exact(needed);
        EXPECT_EQ(AckMessage::build(exact, envelope, kKnownTime), needed);
    }
}

}  // namespace
}  // namespace kelmora::test
