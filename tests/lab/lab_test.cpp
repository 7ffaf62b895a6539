#include "lab/lab.h"

#include <cstdlib>

#include "support/failing_calls.h"
#include "support/log_capture.h"
#include "support/nodes.h"
#include "support/process.h"

namespace kelmora::test {
namespace {

using enum Route;
using enum SiteKind;

class InLab : public testing::Test {
protected:
    void SetUp() override {
        const auto left = leave_the_machines_network();
        if (left) return;
        const std::string why = "Network namespaces are not allowed here: " + left.error();
        const char* ci = std::getenv("CI");  // NOLINT(concurrency-mt-unsafe): nothing sets any
        if (ci != nullptr && std::string_view(ci) == "true") FAIL() << why;
        GTEST_SKIP() << why;
    }
};

/// Matches the datagrams between the sites: all that do not come from a super peer or go to one.
std::string direct_datagrams() {
    return fmt::format("ip protocol udp ip saddr != {0} ip daddr != {0}", Internet::kServer);
}

struct Pair {
    SiteKind alices;
    SiteKind bobs;
    Route route;
};

constexpr Pair kPairs[] = {
    {Open, Open, Direct},
    {Open, FullCone, Direct},
    {Open, PortRestricted, Direct},
    {Open, Symmetric, Direct},
    {Open, UdpBlocked, Relayed},
    {FullCone, FullCone, Direct},
    {FullCone, PortRestricted, Direct},
    {FullCone, Symmetric, Direct},
    {FullCone, UdpBlocked, Relayed},
    {PortRestricted, PortRestricted, Direct},
    {PortRestricted, Symmetric, Relayed},
    {PortRestricted, UdpBlocked, Relayed},
    {Symmetric, Symmetric, Relayed},
    {Symmetric, UdpBlocked, Relayed},
    {UdpBlocked, UdpBlocked, Relayed},
};

class Pairs : public InLab, public testing::WithParamInterface<Pair> {};

TEST_P(Pairs, DeliverBothWaysAndDirectlyIfTheyCanMeet) {
    Lab lab(GetParam().alices, GetParam().bobs);
    const Tally alices_probes = lab.alice.site.count("iifname lan " + direct_datagrams());
    const Tally bobs_probes = lab.bob.site.count("iifname lan " + direct_datagrams());
    const Tally let_in = lab.alice.site.count("oifname lan " + direct_datagrams());
    lab.start();

    // Only an introduction gives a node an address to try.
    ASSERT_TRUE(eventually([&] {
        return lab.exchange() && alices_probes.packets() > 0 && bobs_probes.packets() > 0;
    }));
    EXPECT_TRUE(lab.settles_on(GetParam().route));
    EXPECT_EQ(let_in.packets() > 0, GetParam().route == Direct);
}

INSTANTIATE_TEST_SUITE_P(Lab, Pairs, testing::ValuesIn(kPairs), [](const auto& row) {
    return fmt::format("{}And{}", name_of(row.param.alices), name_of(row.param.bobs));
});

/// Whether what Alice sends comes to a port on which nothing listens any more.
bool alice_is_refused(Lab& lab) {
    const Tally refusals =
        lab.alice.site.count("icmp type destination-unreachable icmp code port-unreachable");
    return eventually([&] {
        lab.alice.send_to(lab.bob);
        return refusals.packets() > 0;
    });
}

void change_address(Lab& lab) {
    const Site& site = lab.alice.site;
    site.remove_addresses();
    site.add_address(Site::kFirstHost + 1);
    const Tally from_old = site.count("ip saddr " + site.address(Site::kFirstHost));
    const Tally from_new = site.count("ip saddr " + site.address(Site::kFirstHost + 1));
    ASSERT_TRUE(lab.exchange());
    EXPECT_EQ(from_old.packets(), 0U);
    EXPECT_GT(from_new.packets(), 0U);
}

void start_without_address(Lab& lab) {
    lab.alice.node.reset();
    lab.bob.node.reset();
    lab.alice.site.remove_addresses();
    lab.start();

    // Bob's HELLOs tell how many passes Alice has had to go without.
    const TestSuperPeer& super_peer = *lab.super_peers.front();
    ASSERT_TRUE(eventually([&] { return super_peer.stats().udp_hellos >= 5; }));
    EXPECT_EQ(lab.alice.send_to(lab.bob), KELMORA_ERR_RELAY_FAILED);
    EXPECT_FALSE(super_peer.knows({lab.alice.id.key}));
    lab.alice.site.add_address(Site::kFirstHost);
}

void cut_direct_path(Lab& lab) {
    const Tally cut = lab.alice.site.drop(direct_datagrams());
    EXPECT_TRUE(eventually([&] { return lab.exchange() && cut.packets() > 0; }));
}

void restart_super_peer(Lab& lab) {
    auto& super_peer = lab.super_peers.front();
    const SuperPeerConfig config = super_peer->config();
    super_peer.reset();
    EXPECT_TRUE(alice_is_refused(lab));
    lab.internet.inside([&] { super_peer.emplace(config); });
}

void kill_super_peer_in_use(Lab& lab) {
    auto& near = lab.super_peers.front();
    auto& far = lab.super_peers.back();
    // It stays slow, so that only giving up on the dead one can make it the better choice.
    far->set_faults({.delay = kHelloTimeout / 5});
    ASSERT_TRUE(eventually([&] {
        const std::size_t before = far->stats().apps();
        return lab.keeps_to(Relayed) && far->stats().apps() == before;
    }));
    near.reset();

    EXPECT_TRUE(alice_is_refused(lab));
}

void restart_other_node(Lab& lab) {
    lab.bob.node.reset();
    EXPECT_TRUE(alice_is_refused(lab));
    lab.bob.start(lab.urls);
}

void lose_a_fifth(Lab& lab) {
    constexpr std::uint32_t kCount = 500;
    const Tally lost = lab.alice.site.drop("numgen random mod 5 0");
    const std::uint32_t first = lab.alice.sent;
    while (lab.alice.sent < first + kCount) ASSERT_TRUE(lab.exchange());

    const std::set<std::uint32_t>& received = lab.bob.received;
    EXPECT_LT(std::distance(received.lower_bound(first), received.lower_bound(first + kCount)),
              kCount * 9 / 10);
    EXPECT_GT(lost.packets(), kCount / 10);
}

struct Disturbance {
    const char* name;
    void (*inflict)(Lab&);  ///< Also checks that it has bitten.
    Pair pair;
    Route route_afterwards;
    std::size_t super_peers = 1;
};

constexpr Pair kPunched{PortRestricted, PortRestricted, Direct};
constexpr Pair kOverUdpAndTcp{Symmetric, UdpBlocked, Relayed};

constexpr Disturbance kDisturbances[] = {
    // The router still holds the node's public port for the old address. Bob must accept another.
    {"AddressChanges", change_address, {PortRestricted, FullCone, Direct}, Direct},
    {"AddressComesLate", start_without_address, kPunched, Direct},
    {"DirectPathIsCut", cut_direct_path, kPunched, Relayed},
    {"SuperPeerRestarts", restart_super_peer, kOverUdpAndTcp, Relayed},
    {"OneOfTwoSuperPeersDies", kill_super_peer_in_use, kOverUdpAndTcp, Relayed, 2},
    {"OtherNodeRestarts", restart_other_node, kPunched, Direct},
    {"AFifthIsLost", lose_a_fifth, kPunched, Direct},
};

class Disturbances : public InLab, public testing::WithParamInterface<Disturbance> {};

TEST_P(Disturbances, TrafficResumesByItself) {
    const Disturbance& disturbance = GetParam();
    Lab lab(disturbance.pair.alices, disturbance.pair.bobs);
    lab.start(disturbance.super_peers);
    ASSERT_TRUE(lab.settles_on(disturbance.pair.route));

    ASSERT_NO_FATAL_FAILURE(disturbance.inflict(lab));
    EXPECT_TRUE(lab.settles_on(disturbance.route_afterwards));
}

INSTANTIATE_TEST_SUITE_P(Lab, Disturbances, testing::ValuesIn(kDisturbances),
                         [](const auto& row) { return row.param.name; });

TEST_F(InLab, AnAddressWithALabelIsBoundToItsDevice) {
    for (const char* label : {"eth0:1", "vip", "lo"}) {
        SCOPED_TRACE(label);
        Lab lab(Open, Open);
        lab.alice.site.remove_addresses();
        lab.alice.site.add_address(Site::kFirstHost, label);
        lab.start();
        ASSERT_TRUE(lab.settles_on(Direct));
    }
}

TEST_F(InLab, ASocketThatNoEventLoopTakesIsOneThatCouldNotBeBound) {
    Lab lab(Open, Open);
    lab.start();
    const LogCapture log;
    const TestSuperPeer& super_peer = *lab.super_peers.front();
    NodeOpts opts = loopback_opts(Identity::generate(), lab.urls);
    opts.housekeeping_interval = {kHousekeepingInterval.count()};

    lab.alice.site.host().inside([&] {
        Runtime runtime(2);
        const ScopeExit restore([] { epoll_ctl_error = 0; });
        epoll_ctl_error = ENOSPC;
        EXPECT_THROW(Runtime(1), std::system_error);

        opts.udp_addrs = {ip(lab.alice.site.address(Site::kFirstHost))};
        EXPECT_EQ(bind(runtime, checked(opts)).error(), NodeError::Bind);
        EXPECT_FALSE(eventually([&] { return log.saw(LogLevel::Trace, "Housekeeping runner"); },
                                kHousekeepingInterval));

        opts.udp_addrs.clear();
        const auto node = bind(runtime, checked(opts));
        ASSERT_EQ(outcome(node), "ok");
        EXPECT_TRUE(log.saw(LogLevel::Warn, "Failed to bind new UDP server: No space left"));
        EXPECT_TRUE(node->inner()->bindings.load()->empty());
        epoll_ctl_error = 0;
        EXPECT_TRUE(eventually([&] {
            return !node->inner()->bindings.load()->empty() && super_peer.knows(opts.id.public_key);
        }));
    });
}

TEST_F(InLab, ANodeKeepsItsSocketsThroughAShortageOfDescriptors) {
    if (!can_do_without_descriptors()) GTEST_SKIP() << "UBSan needs a pipe";
    Lab lab(Open, Open);
    lab.start();
    lab.alice.node.reset();
    lab.bob.node.reset();
    const TestSuperPeer& super_peer = *lab.super_peers.front();
    const auto passes_go_on = [&] {
        const std::size_t hellos = super_peer.stats().udp_hellos;
        return eventually([&] { return super_peer.stats().udp_hellos > hellos + 5; });
    };

    // Leaves none, whatever the node closes. The super peer's `poll` needs a limit of 3.
    const auto take_all_descriptors = [] { return limit(RLIMIT_NOFILE, 3); };

    // At the lowest limit that lets it bind, the socket is the last descriptor: none is left for
    // the first pass.
    lab.alice.site.host().inside([&] {
        for (rlim_t value = 0; value < 1000 && !lab.alice.node; ++value) {
            const auto restore = limit(RLIMIT_NOFILE, value);
            try {
                lab.alice.node.emplace(lab.alice.id, lab.urls, Party::configure);
            } catch (const std::runtime_error&) {
                continue;
            }
            const auto shortage = take_all_descriptors();
            EXPECT_TRUE(passes_go_on());
        }
    });
    ASSERT_TRUE(lab.alice.node);
    lab.bob.start(lab.urls);
    ASSERT_TRUE(lab.settles_on(Direct));

    {
        const auto shortage = take_all_descriptors();
        ASSERT_TRUE(passes_go_on());
        EXPECT_TRUE(lab.exchange());
    }
    EXPECT_TRUE(lab.settles_on(Direct));
}

}  // namespace
}  // namespace kelmora::test
