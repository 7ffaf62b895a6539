#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <csignal>
#include <random>
#include <set>
#include <sstream>

#include "ffi/host.h"
#include "support/super_peer.h"

namespace kelmora::test {
namespace {

using namespace std::chrono_literals;

/// Makes datagrams that no node may accept, most of them out of packets that it would.
class Vandal {
public:
    explicit Vandal(std::vector<Bytes> genuine) : genuine_(std::move(genuine)) {}

    Bytes next() {
        Bytes packet = genuine_[below(genuine_.size())];
        switch (below(5)) {
            case 0: return junk(below(50) == 0 ? below(2UL * KELMORA_DEFAULT_MTU) : below(200));
            case 1: packet.resize(below(packet.size())); break;
            case 2: packet.resize(packet.size() + 1 + below(16)); break;
            case 3: flip_a_bit(packet); break;
            default: overwrite_32_bytes(packet);
        }
        return packet;
    }

private:
    std::size_t below(std::size_t bound) { return random_() % bound; }

    Bytes junk(std::size_t length) {
        Bytes bytes(length);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random_() >> 8);
        return bytes;
    }

    /// Not in the hop count, which relays rewrite and nothing vouches for.
    void flip_a_bit(Bytes& packet) {
        std::size_t position = below(packet.size() - 1);
        if (position >= PublicHeader::kHopCountOffset) ++position;
        packet[position] ^= static_cast<std::uint8_t>(1U << below(8));
    }

    /// In a public header that is the sender, so the node hears of ever new strangers.
    void overwrite_32_bytes(Bytes& packet) { std::ranges::copy(junk(32), packet.begin() + 42); }

    std::vector<Bytes> genuine_;
    std::minstd_rand random_;  // NOLINT(cert-msc32-c,cert-msc51-cpp): a failure must repeat
};

/// How many datagrams the kernel has had no room for at a socket on 127.0.0.1.
std::string kernel_drops(const SocketAddr& addr) {
    const std::string local = fmt::format(": {:08X}:{:04X} ", htonl(INADDR_LOOPBACK), addr.port);
    // The table is read a page at a time, and a row can be missed while other sockets go.
    std::string drops = "no such socket";
    std::ignore = eventually([&] {
        std::ifstream table("/proc/net/udp");
        for (std::string row; std::getline(table, row);) {
            if (!row.contains(local)) continue;
            for (std::istringstream columns(row); columns >> drops;) {
            }
            return true;
        }
        return false;
    });
    return drops;
}

TEST(CHostile, AMillionBadDatagramsDeliverNothingAndCostNoMemory) {
    constexpr int kBursts = 10'000;
    constexpr int kBurstSize = 100;  // Which the node's socket has room for.
    const Scene scene([](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_min_pow_difficulty(builder, kKnownDifficulty);
    });
    const Outside& outside = scene.outside;
    const std::string text = "long enough to have 32 bytes overwritten";
    const std::array apps{outside.peer.app(bytes_of(text)),
                          outside.peer.short_app(outside.meet(), bytes_of(text))};
    const NodeTime now = NodeTime::wall_clock();
    Vandal vandal({apps[0], apps[1], outside.peer.hello(now), outside.peer.ack(now)});
    const UniqueFd attacker = bound_socket(SOCK_DGRAM, loopback());

    const std::ptrdiff_t before = heap_in_use();
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kBurstSize; ++i) {
            ASSERT_TRUE(send_datagram(attacker, vandal.next(), outside.node_addr));
        }
        ASSERT_TRUE(outside.caught_up());
    }
    EXPECT_EQ(kernel_drops(outside.node_addr), "0");
    const std::ptrdiff_t growth = heap_in_use() - before;
    RecordProperty("heap_growth_in_bytes", std::to_string(growth));
    EXPECT_LT(growth, 4 << 20);
    EXPECT_FALSE(wait_readable(attacker, {})) << "the node has answered";
    ASSERT_EQ(scene.node.queued(), 0);

    for (const Bytes& app : apps) {
        outside.send(app);
        EXPECT_EQ(scene.node.receive(), outside.message(text));
    }
}

/// A node whose only way out is one connection, with the test at its other end.
class CHostileConnection : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::signal(SIGPIPE, SIG_DFL), SIG_ERR);
        ASSERT_TRUE(wait_readable(listener));
        connection = UniqueFd(::accept(listener.get(), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] { return send() == 0; }));
    }

    std::int32_t send() {
        const std::int32_t result = node.send(recipient, Bytes(KELMORA_DEFAULT_MAX_SEND_LEN));
        if (result == 0) ++successes;
        return result;
    }

    /// Far more than the sockets between the two can hold.
    std::int32_t send_until_failure() {
        std::int32_t result = 0;
        for (int i = 0; i < 100'000 && result == 0; ++i) result = send();
        return result;
    }

    void write_half_a_frame() const {
        const Bytes half{0, 200, 1, 2, 3};
        ASSERT_EQ(::write(connection.get(), half.data(), half.size()), std::ssize(half));
    }

    /// Reads to the end of the stream.
    std::size_t count_whole_payloads() const {
        std::size_t count = 0;
        for (FrameDecoder frames; wait_readable(connection);) {
            const MutableBytes space = frames.space();
            const ssize_t length = ::read(connection.get(), space.data(), space.size());
            if (length <= 0) break;
            frames.commit(static_cast<std::size_t>(length));
            while (const auto frame = frames.next()) {
                if (PublicHeader::parse(*frame).value().header.type() == MessageType::APP) ++count;
            }
        }
        return count;
    }

    const UniqueFd listener = bound_socket(SOCK_STREAM, loopback());
    const CKey recipient = CIdentity().key;
    CNode node{CIdentity(), tcp_only_url(local_addr(listener).port, PublicKey{CIdentity().key}),
               hold_still};
    UniqueFd connection;
    std::size_t successes = 0;
};

TEST_F(CHostileConnection, HalfAFrameHoldsUpNeitherASendNorAFree) {
    write_half_a_frame();
    EXPECT_EQ(send(), 0);
    EXPECT_TRUE(Call([&] { node.free(); }).returns());
    EXPECT_EQ(node.receive(), std::nullopt);
}

TEST_F(CHostileConnection, ExactlyTheSendsThatSucceededWereWritten) {
    Call sender([&] { return send_until_failure(); });
    EXPECT_TRUE(sender.comes_to_wait());
    write_half_a_frame();
    ::shutdown(connection.get(), SHUT_WR);
    EXPECT_EQ(sender.get(), -133);
    EXPECT_EQ(count_whole_payloads(), successes);
}

TEST_F(CHostileConnection, AResetFailsTheSendThatWaitsAndThoseAfterIt) {
    Call sender([&] { return send_until_failure(); });
    EXPECT_TRUE(sender.comes_to_wait());
    connection = {};  // With bytes unread, that is a reset.
    EXPECT_EQ(sender.get(), -133);
    EXPECT_EQ(send(), -133);
    EXPECT_TRUE(Call([&] { node.free(); }).returns());
}

TEST(CHostile, ResetsInTheMiddleOfSendsRaiseNoSignalAndTheNodeConnectsAgain) {
    ASSERT_NE(std::signal(SIGPIPE, SIG_DFL), SIG_ERR);
    TestSuperPeer super_peer;
    const CNode node(
        CIdentity(), tcp_only_url(super_peer.config().tcp_port, super_peer.key()),
        [](auto* builder) { kelmora_node_opts_builder_housekeeping_interval(builder, 1); });
    const CKey recipient = CIdentity().key;
    const auto send_a_burst = [&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_THAT(node.send(recipient, Bytes(100)), testing::AnyOf(0, -133));
        }
    };

    for (std::size_t round = 1; round <= 30; ++round) {
        ASSERT_TRUE(eventually([&] { return super_peer.stats().accepted_connections >= round; }));
        const std::array senders{std::jthread(send_a_burst), std::jthread(send_a_burst)};
        super_peer.reset_connections();
        send_a_burst();
    }
}

TEST(CHostile, ASuperPeerThatHasStoppedReadingHoldsUpNeitherTheOtherNorAFree) {
    TestSuperPeer stalling;
    const UniqueFd witness = bound_socket(SOCK_DGRAM, loopback());
    const CKey witness_key = CIdentity().key;
    CNode node(CIdentity(),
               tcp_only_url(stalling.config().tcp_port, stalling.key()) + " " +
                   url_of(witness, witness_key),
               [](KelmoraNodeOptsBuilder* builder) {
                   hold_still(builder);
                   kelmora_node_opts_builder_housekeeping_interval(builder, 1);
               });
    ASSERT_TRUE(eventually([&] { return stalling.knows(PublicKey{node.key()}); }));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(node.send(CIdentity().key, {}), 0);

    // Each pass probes these peers through both super peers: 14 kB that the one does not read.
    stalling.set_faults({.stalled = true});
    const auto witness_is_greeted = [&](int times) {
        while (times > 0) {
            auto datagram = receive_datagram(witness);
            if (!datagram) return false;
            const PublicHeader header = PublicHeader::parse(datagram->bytes).value().header;
            if (header.recipient().bytes == witness_key) --times;
        }
        return true;
    };
    ASSERT_TRUE(witness_is_greeted(1000));  // Twice what the sockets and the backlog hold.
    const std::ptrdiff_t before = heap_in_use();
    ASSERT_TRUE(witness_is_greeted(300));
    EXPECT_LT(heap_in_use() - before, 1 << 20);
    EXPECT_EQ(stalling.stats().accepted_connections, 1U);
    EXPECT_TRUE(Call([&] { node.free(); }).returns());
}

/// Makes a system call find no descriptor, for this thread and those that it starts.
void deny_descriptors_to(std::uint32_t system_call) {
    std::array<sock_filter, 4> rules{{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, system_call, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EMFILE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }};
    const sock_fprog filter{rules.size(), rules.data()};
    must(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
    must(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter));
}

class CStarvedBind : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(closes_when_freed(buf)); }

    /// Raises a limit from nothing until a bind succeeds, and gives the codes before that.
    std::set<int> codes_while_short_of(decltype(RLIMIT_NOFILE) resource) const {
        const Holdings holdings;
        std::set<int> codes;
        for (rlim_t value = 0; value < 100'000 && !HasFailure(); ++value) {
            KelmoraNodeOpts* opts = build_opts(id, buf, url);
            const int code = [&] {
                const auto restore = limit(resource, value);
                return try_bind(opts);
            }();
            EXPECT_TRUE(holdings.are_restored()) << "at a limit of " << value;
            if (code == 0) return codes;
            codes.insert(code);
        }
        ADD_FAILURE() << "no limit was high enough";
        return codes;
    }

    const CIdentity id;
    const UniqueFd relay = bound_socket(SOCK_DGRAM, loopback());
    const std::string url = url_of(relay);
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
};

TEST_F(CStarvedBind, TheCodeSaysWhatFoundNoDescriptor) {
    const std::vector<std::tuple<std::uint32_t, const char*, int>> cases{
        {SYS_epoll_create1, "127.0.0.1", -2},
        {SYS_socket, "", -118},
        {SYS_socket, "127.0.0.1", -130},
    };
    const Holdings holdings;
    for (const auto& [system_call, addrs, code] : cases) {
        KelmoraNodeOpts* opts = build_opts(id, buf, url, [&](KelmoraNodeOptsBuilder* builder) {
            kelmora_node_opts_builder_udp_addrs(builder, addrs);
        });
        const auto starved_bind = [&] {
            deny_descriptors_to(system_call);
            return try_bind(opts);
        };
        EXPECT_EQ(Call(starved_bind).get(), code);
        EXPECT_TRUE(holdings.are_restored()) << code;
    }
}

TEST_F(CStarvedBind, WithoutDescriptorsItFailsAndLeavesNothingBehind) {
    if (!can_do_without_descriptors()) GTEST_SKIP() << "UBSan needs a pipe";
    EXPECT_EQ(codes_while_short_of(RLIMIT_NOFILE), (std::set{-2, -130}));
}

TEST_F(CStarvedBind, WithoutThreadsItFailsAndLeavesNothingBehind) {
    std::jthread([&] {
        // The limit does not bind root. The bare system call changes the user of this thread alone.
        const uid_t nobody_else = 0x4000'0000U + static_cast<uid_t>(::getpid());
        if (::getuid() == 0 && ::syscall(SYS_setresuid, nobody_else, nobody_else, 0) != 0) {
            GTEST_SKIP() << "root cannot become another user here";
        }
        EXPECT_EQ(codes_while_short_of(RLIMIT_NPROC), std::set{-2});
    });
}

}  // namespace
}  // namespace kelmora::test
