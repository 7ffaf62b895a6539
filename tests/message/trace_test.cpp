#include <gmock/gmock.h>

#include "message/ack.h"
#include "message/app.h"
#include "message/hello.h"
#include "message/known_packets.h"
#include "message/unite.h"
#include "support/log_lines.h"

namespace kelmora::test {
namespace {

using testing::ElementsAre;

class MessageTrace : public testing::Test {
protected:
    std::string event(std::string_view module, std::string_view type, std::string_view rest) const {
        return fmt::format("TRACE kelmora_p2p::message::{}: r#type={} recipient={} sender={} {}",
                           module, type, link_.to.public_key, link_.from.public_key, rest);
    }

    const Link link_{"relay", "alice"};
    /// A record with port 0, which is not shown, and 10.1.2.3:22600.
    const Bytes records_ = unhex(std::string(36, '0') + "584800000000000000000000ffff0a010203");
    const LogCapture log_;
};

TEST_F(MessageTrace, BuildersShowThePlainFieldsWithinTheirSpans) {
    Bytes buffer(135);
    ASSERT_TRUE(AckMessage::build(buffer, link_.armed(), {~0ULL}));
    ASSERT_TRUE(AppMessage::build(link_.armed(), kKnownPayload));
    ASSERT_TRUE(HelloNodePeerMessage::build(link_.armed(), {5}, {0xbeef}));
    ASSERT_TRUE(HelloSuperPeerMessage::build(link_.armed(), {6}, records_));
    ASSERT_TRUE(ShortHeader::build(kKnownShortId, &link_.tx_key, kKnownPayload));
    EXPECT_THAT(
        log_lines(log_),
        ElementsAre("INFO kelmora_p2p::message::ack: open AckMessage::build",
                    event("ack", "ACK", "time=18446744073709551615"),
                    "INFO kelmora_p2p::message::ack: close AckMessage::build",
                    event("app", "APP", "payload_len=10"),
                    "INFO kelmora_p2p::message::hello: open HelloNodePeerMessage::build",
                    event("hello", "HELLO", "time=5 short_id=0000beef"),
                    "INFO kelmora_p2p::message::hello: close HelloNodePeerMessage::build",
                    "INFO kelmora_p2p::message::hello: open HelloSuperPeerMessage::build",
                    event("hello", "HELLO", "time=6 child_time=1 endpoints=10.1.2.3:22600"),
                    "INFO kelmora_p2p::message::hello: close HelloSuperPeerMessage::build"));
}

TEST_F(MessageTrace, ReadersAreSilentUntilTheHandlerTraces) {
    const PublicKey bob = known_identity("bob").public_key;
    Bytes packet = build_packet(link_.plain(), MessageType::UNITE, {bob.bytes, records_}).value();
    const auto [header, body] = PublicHeader::parse(packet).value();
    EXPECT_FALSE(UniteMessage::parse(body.first(31), header, nullptr));
    UniteMessage::parse(body, header, nullptr).value().trace(header);
    EXPECT_THAT(log_lines(log_),
                ElementsAre(event("unite", "UNITE",
                                  fmt::format("address={} endpoints=10.1.2.3:22600", bob))));
}

}  // namespace
}  // namespace kelmora::test
