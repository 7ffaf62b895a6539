#include "message/arming.h"

#include <gtest/gtest.h>

#include "message/ack.h"
#include "message/known_packets.h"
#include "support/allocations.h"
#include "support/outcome.h"

namespace kelmora::test {
namespace {

class Arming : public testing::Test {
protected:
    const Link link_{"alice", "bob"};
    const Bytes associated_ = unhex("a1b2c3d4");
};

TEST_F(Arming, WorksInPlaceAndAllocatesNothing) {
    for (const std::size_t size : {0U, 1U, 1420U, 65'535U}) {
        SCOPED_TRACE(size);
        Bytes region;
        ASSERT_EQ(allocations_in([&] { region.assign(48 + size, 0x5A); }), 1);

        ByteView opened;
        const auto round_trip = [&] {
            arm(region, associated_, link_.tx_key).value();
            opened = disarm(region, associated_, link_.rx_key).value();
        };
        // Enough draws for the generator to run out of stock.
        for (int round = 0; round < 40; ++round) ASSERT_EQ(allocations_in(round_trip), 0);
        EXPECT_EQ(opened.data(), region.data() + 48);
        EXPECT_EQ(Bytes(opened.begin(), opened.end()), Bytes(size, 0x5A));
    }
}

TEST_F(Arming, AckIsBuiltAndReadWithoutAllocating) {
    Bytes packet(135);
    NodeTime time;
    const auto round_trip = [&] {
        AckMessage::build(packet, link_.armed(), kKnownTime).value();
        const auto [header, body] = PublicHeader::parse(packet).value();
        time = AckMessage::parse(body, header, &link_.rx_key).value().time;
    };
    EXPECT_EQ(allocations_in(round_trip), 0);
    EXPECT_EQ(time, kKnownTime);
}

TEST_F(Arming, SameBodyNeverLooksTheSameTwice) {
    Bytes first(48 + 16);
    Bytes second = first;
    ASSERT_TRUE(arm(first, associated_, link_.tx_key));
    ASSERT_TRUE(arm(second, associated_, link_.tx_key));
    for (std::size_t at = 0; at < first.size(); at += 16) {
        EXPECT_NE(hex_encode(ByteView(first).subspan(at, 16)),
                  hex_encode(ByteView(second).subspan(at, 16)));
    }
}

TEST_F(Arming, NeedsRoomForKeyBytesAndTag) {
    Bytes region(47);
    EXPECT_EQ(error_of(arm(region, associated_, link_.tx_key)),
              "Arming failed: body too short (47 < 48 bytes)");
}

}  // namespace
}  // namespace kelmora::test
