#include "support/sockets.h"

#include <gmock/gmock.h>

#include <set>

#include "net/datagram_batch.h"
#include "net/local_addrs.h"
#include "net/resolver.h"
#include "net/udp_socket.h"
#include "runtime/runtime.h"
#include "support/process.h"

namespace kelmora::test {
namespace {

TEST(LocalAddrs, OnlyAddressesThatCanReachOthersAreUsable) {
    for (const char* usable :
         {"10.1.2.3", "172.20.0.5", "192.168.1.10", "100.64.0.1", "192.0.1.1", "223.255.255.255",
          "169.253.0.1", "2001:db9::1", "2a00::1", "fec0::1", "fbff::1", "::2"}) {
        EXPECT_TRUE(is_usable({"eth0", ip(usable)})) << usable;
    }
    for (const char* unusable :
         {"0.1.2.3", "127.9.9.9", "169.254.10.20", "192.0.0.8", "192.0.2.55", "198.51.100.7",
          "203.0.113.9", "224.0.0.1", "255.255.255.255", "::", "::1", "2001:db8::1", "fc00::1",
          "fd00::1", "fe80::1", "febf::1", "ff02::1"}) {
        EXPECT_FALSE(is_usable({"eth0", ip(unusable)})) << unusable;
    }
    for (const char* name : {"docker0", "br-1a2b", "tun0", "utun3", "zt0", "feth1", "kelmora0"}) {
        EXPECT_FALSE(is_usable({name, ip("10.1.2.3")})) << name;
    }
    EXPECT_TRUE(is_usable({"br0", ip("10.1.2.3")}));
}

TEST(BindSocket, SharesAChosenPortButNeverOneThatTheSystemPicked) {
    const std::uint16_t free_port = local_addr(bound_socket(SOCK_DGRAM, {ip("127.3.0.1")})).port;
    const auto first = bind_socket({ip("127.3.0.1"), free_port}, "");
    const auto second = bind_socket({ip("127.3.0.1"), free_port}, "lo");
    EXPECT_TRUE(first && second);

    // Were the port shared, this many would collide about ten times.
    std::vector<UdpSocketPtr> sockets;
    std::set<std::uint16_t> ports;
    for (int i = 0; i < 750; ++i) {
        sockets.push_back(bind_socket({ip("127.3.0.2")}, "").value());
        ports.insert(sockets.back()->local_addr().port);
    }
    EXPECT_EQ(ports.size(), sockets.size());
}

TEST(BindSocket, HoldsABurstAsFarAsTheSystemAllows) {
    // The sender tells how much can be had. A full datagram counts as a little over 2 kB.
    const UniqueFd sender = bound_socket(SOCK_DGRAM, loopback());
    int room = 4 << 20;
    socklen_t size = sizeof room;
    ASSERT_EQ(::setsockopt(sender.get(), SOL_SOCKET, SO_RCVBUF, &room, size), 0);
    ASSERT_EQ(::getsockopt(sender.get(), SOL_SOCKET, SO_RCVBUF, &room, &size), 0);
    const auto burst = static_cast<std::size_t>(std::min(1000, room / 3000));

    const UdpSocketPtr socket = bind_socket(loopback(), "").value();
    for (std::size_t i = 0; i < burst; ++i)
        send_datagram(sender, Bytes(1472), socket->local_addr());

    DatagramBatch batch(1472);
    std::size_t held = 0;
    EXPECT_TRUE(eventually([&] {
        return (held += batch.receive(*socket).value().size()) == burst;
    })) << held
        << " of " << burst;
}

TEST(BindSocket, FailsWithTheSystemsErrorAndLeaksNothing) {
    const auto descriptors = descriptor_count();
    EXPECT_EQ(bind_socket({ip("203.0.113.1")}, "").error().code, EADDRNOTAVAIL);
    EXPECT_EQ(bind_socket(loopback(), "no-such-device").error().code, ENODEV);
    EXPECT_EQ(descriptor_count(), descriptors);
}

TEST(Resolver, ReadsLiteralsAndAsksTheSystemForNames) {
    Runtime runtime(1);
    const auto look_up = [&](const char* text) {
        const Lookup found =
            runtime.block_on(lookup_host(runtime.blocking_pool(), text, Deadline::max())).value();
        return found ? to_string(Listed(*found)) : found.error();
    };
    EXPECT_EQ(look_up("10.0.0.1:5"), "[10.0.0.1:5]");
    EXPECT_EQ(look_up("[2001:db8::1]:22527"), "[[2001:db8::1]:22527]");
    EXPECT_THAT(look_up("localhost:7"), testing::HasSubstr("127.0.0.1:7"));
    EXPECT_EQ(look_up("localhost"), "invalid socket address");
    EXPECT_EQ(look_up("localhost:70000"), "invalid port value");
}

}  // namespace
}  // namespace kelmora::test
