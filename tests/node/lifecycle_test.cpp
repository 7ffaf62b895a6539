#include <thread>

#include "base/scope_exit.h"
#include "node/monitor.h"
#include "node/running_node.h"
#include "support/allocations.h"
#include "support/failing_calls.h"
#include "support/process.h"

namespace kelmora::test {
namespace {

using testing::StartsWith;

class Lifecycle : public testing::Test {
protected:
    TestSuperPeer super_peer;
    const UniqueFd socket = bound_socket(SOCK_DGRAM, loopback());
};

TEST_F(Lifecycle, AFailedBindSaysWhyAndClosesItsSockets) {
    const PublicKey no_point{{2}};
    const std::vector<std::pair<std::function<void(NodeOpts&)>, std::string>> cases{
        {[&](NodeOpts& o) { o.id.public_key = no_point; }, "Crypto error: "},
        {[](NodeOpts& o) { o.udp_addrs.push_back(ip("2001:db8::1")); },
         "Bind error for [2001:db8::1]:0: "},
        {[](NodeOpts& o) { o.super_peers.clear(); }, "No super peers"},
        {[](NodeOpts& o) { o.super_peers.push_back({"no port", {}, {2}}); },
         "Super peers have inconsistent network IDs: expected 1, but found 2"},
        {[](NodeOpts& o) { o.super_peers[0].public_key = o.id.public_key; },
         "Peer error: Crypto error: Generated session keys are identical"},
    };
    const LogCapture log;
    Runtime runtime(1);
    const auto descriptors = descriptor_count();
    for (const auto& [spoil, error] : cases) {
        NodeOpts opts = brisk_opts(super_peer.url());
        spoil(opts);
        EXPECT_THAT(outcome(bind(runtime, checked(opts))), StartsWith(error));
        EXPECT_EQ(descriptor_count(), descriptors);
    }
    // In the last two, as a super peer gets its paths before its keys.
    EXPECT_EQ(log.count(LogLevel::Trace, "Add new path"), 2U);
}

TEST_F(Lifecycle, OfTwoSuperPeersWithOneKeyTheLaterStaysAndOneThatDoesNotResolveIsNoFailure) {
    const LogCapture log;
    NodeOpts opts = one_pass_opts(super_peer.url());
    opts.super_peers.insert(opts.super_peers.begin(), {"127.0.0.1:9", super_peer.key()});
    opts.super_peers.push_back({"127.0.0.1", Identity::generate().public_key, {1}, 9});
    const RunningNode node(opts);

    EXPECT_TRUE(eventually([&] { return super_peer.knows(node.key()); }));
    EXPECT_EQ(node.inner().peers.size(), 2U);
    EXPECT_TRUE(eventually([&] {
        return log.saw(LogLevel::Warn, "Failed to update resolved super peer addresses") &&
               log.saw(LogLevel::Warn, "Failed to connect to super peer tcp://127.0.0.1:9: ");
    }));
}

TEST_F(Lifecycle, ExtremeOptionsStillMakeAWorkingNode) {
    const auto opts = [&] {
        NodeOpts made = one_pass_opts(super_peer.url());
        made.mtu = UINT64_MAX;
        made.max_peers = std::uint64_t{1} << 63;
        made.hello_timeout = made.hello_max_age = {UINT64_MAX / 1000 + 1};
        return made;
    };
    const RunningNode alice(opts());
    const RunningNode bob(opts());
    EXPECT_TRUE(alice.reaches(bob, std::string(65'000, 'x')));
}

TEST_F(Lifecycle, ADatagramLongerThanTheMtuIsDroppedAndNotCutShort) {
    const LogCapture log;
    NodeOpts opts = brisk_opts(super_peer.url());
    opts.arm_messages = false;
    opts.mtu = 500;
    const RunningNode node(opts);
    const HandPeer peer(Identity::generate(), node.key(), false);

    const Bytes fitting(500 - PublicHeader::kSize, 1);
    send_datagram(socket, peer.app(Bytes(fitting.size() + 1, 2)), node.addr());
    send_datagram(socket, {}, node.addr());
    send_datagram(socket, peer.app(fitting), node.addr());
    ASSERT_TRUE(eventually([&] { return node.inbox().has(peer.key(), fitting); }));
    EXPECT_EQ(node.inbox().messages().size(), 1U);
    EXPECT_TRUE(log.saw(LogLevel::Warn, "Drop datagram of 501 bytes"));
    EXPECT_TRUE(log.saw(LogLevel::Warn, "Error processing packet: Message error: Public header"));
}

TEST_F(Lifecycle, AReaderGoesOnAfterItsSocketReportsAnError) {
    const LogCapture log;
    const RunningNode node(one_pass_opts(super_peer.url()));
    const UdpSocketPtr own = node.inner().bindings.load()->front()->socket;
    ASSERT_TRUE(eventually([&] { return log.saw(LogLevel::Trace, "Finished housekeeping"); }));

    const int on = 1;
    ASSERT_EQ(::setsockopt(own->fd(), SOL_IP, IP_RECVERR, &on, sizeof on), 0);
    ASSERT_TRUE(own->blocking_send_to({}, {ip("127.0.0.3"), local_addr(socket).port}));
    EXPECT_TRUE(eventually([&] { return log.saw(LogLevel::Error, "Error receiving datagram: "); }));

    const HandPeer peer(Identity::generate(), node.key());
    send_datagram(socket, peer.app(bytes_of("after")), node.addr());
    EXPECT_TRUE(eventually([&] { return node.inbox().has(peer.key(), bytes_of("after")); }));
}

TEST_F(Lifecycle, AReaderAllocatesNothingButThePayload) {
    struct Meter final : MessageSink {
        void deliver(const PublicKey& /*sender*/, Bytes /*payload*/) override {
            readers_allocations = allocation_count();
            ++delivered;
        }
        std::atomic<std::size_t> readers_allocations = 0;
        std::atomic<int> delivered = 0;
    };
    const auto meter = std::make_shared<Meter>();
    super_peer.set_faults({.udp_deaf = true});  // Its ACK would be the reader's work too.
    NodeOpts opts = one_pass_opts(super_peer.url());
    opts.message_sink = meter;
    const RunningNode node(opts);
    const Bytes app = HandPeer(Identity::generate(), node.key()).app(bytes_of("payload"));
    const auto allocations_after = [&](int wake_ups) {
        for (int i = 0; i < wake_ups; ++i) {
            const int before = meter->delivered;
            send_datagram(socket, app, node.addr());
            EXPECT_TRUE(eventually([&] { return meter->delivered > before; }));
        }
        return meter->readers_allocations.load();
    };
    const std::size_t settled = allocations_after(2);
    EXPECT_EQ(allocations_after(20) - settled, 20U);
}

/// Sends another packet for each payload that it is given, so its socket is never empty.
class Treadmill final : public MessageSink {
public:
    void deliver(const PublicKey& /*sender*/, Bytes payload) override {
        if (payload.empty()) {
            heard_the_other_socket = true;
        } else if (std::chrono::steady_clock::now() < deadline_) {
            send_datagram(socket, packet, dst);
            ++laps;
        }
    }

    const UniqueFd socket = bound_socket(SOCK_DGRAM, loopback());
    Bytes packet;
    SocketAddr dst;
    std::atomic<int> laps = 0;
    std::atomic<bool> heard_the_other_socket = false;

private:
    const Deadline deadline_ = std::chrono::steady_clock::now() + 4 * kPatience;
};

TEST_F(Lifecycle, ABusySocketStarvesNothingOnASingleWorker) {
    const auto treadmill = std::make_shared<Treadmill>();
    NodeOpts opts = brisk_opts(super_peer.url());
    opts.message_sink = treadmill;
    opts.udp_addrs.push_back(ip("127.0.0.2"));
    RunningNode node(opts, 1);
    const UdpBindings bindings = *node.inner().bindings.load();
    const HandPeer peer(Identity::generate(), node.key());

    // Started from the worker, which is then the only thread to touch it.
    node.runtime.idlest_worker().post([&] {
        treadmill->packet = peer.app(bytes_of("again"));
        treadmill->dst = bindings[0]->local_addr;
        for (int i = 0; i < 100; ++i) treadmill->deliver({}, {1});
    });
    ASSERT_TRUE(eventually([&] { return treadmill->laps > 1000; }));

    const std::size_t hellos = super_peer.stats().udp_hellos;
    EXPECT_TRUE(eventually([&] { return super_peer.stats().udp_hellos > hellos + 4; }));
    send_datagram(socket, peer.app({}), bindings[1]->local_addr);
    EXPECT_TRUE(eventually([&] { return treadmill->heard_the_other_socket.load(); }));
    node.inner().root_token.cancel();
    EXPECT_TRUE(eventually([&] { return bindings[0]->reader_task_died.load(); }));
}

TEST_F(Lifecycle, AFailedPassStopsTheNodeButAShortageOfDescriptorsIsNone) {
    const LogCapture log;
    const ScopeExit restore([] { getifaddrs_error = 0; });
    const RunningNode node(brisk_opts(super_peer.url()));
    for (const int error : {EMFILE, ENFILE}) {
        getifaddrs_error = error;
        const std::string warning = fmt::format("Get addrs failed: {}", OsError{error});
        ASSERT_TRUE(eventually([&] { return log.saw(LogLevel::Warn, warning); }));
        const std::size_t hellos = super_peer.stats().udp_hellos;
        EXPECT_TRUE(eventually([&] { return super_peer.stats().udp_hellos > hellos + 2; }));
    }

    getifaddrs_error = EACCES;
    ASSERT_TRUE(eventually([&] { return node.inner().root_token.cancelled(); }));
    EXPECT_TRUE(log.saw(LogLevel::Error, "Error in housekeeping: Get addrs failed: "));
    EXPECT_TRUE(log.saw(LogLevel::Trace, "Task prematurely finished. Cancel token."));
    EXPECT_TRUE(eventually([&] { return log.saw(LogLevel::Trace, "UdpBindingGuard dropped"); }));
}

Task<> throwing_task() {
    co_await yield();
    throw std::runtime_error("broken");
}

TEST(Monitor, ATaskThatThrowsStopsTheNodeAndNotTheProcess) {
    const LogCapture log;
    Runtime runtime(1);
    const CancellationToken token;
    JoinSet tasks(runtime.idlest_worker());
    tasks.spawn(throwing_task());
    runtime.spawn(monitor_tasks(std::move(tasks), token));

    EXPECT_TRUE(eventually([&] { return token.cancelled(); }));
    EXPECT_TRUE(log.saw(LogLevel::Error, "Task failed. Cancel token: broken"));
}

}  // namespace
}  // namespace kelmora::test
