#include <cstdlib>
#include <new>

#include "ffi/host.h"

namespace {

/// The library's allocations are numbered, on whichever thread, and those in this range fail.
struct Shortage {
    void begin(std::uint64_t from, std::uint64_t count) {
        first = from;
        allocations = 0;
        failures = 0;
        length = count;
    }
    void end() { length = 0; }

    std::atomic<std::uint64_t> first = 0;
    std::atomic<std::uint64_t> length = 0;
    std::atomic<std::uint64_t> allocations = 0;
    std::atomic<std::uint64_t> failures = 0;
};

Shortage shortage;
thread_local bool in_library = true;  // Every thread but the test's is the library's own.

bool allocation_fails() {
    if (!in_library) return false;
    const std::uint64_t number = shortage.allocations++;
    if (number < shortage.first || number - shortage.first >= shortage.length) return false;
    ++shortage.failures;
    return true;
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocation_fails() ? nullptr : std::malloc(size);
}

void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

// Inlined, these look to GCC like a `free` of what came from `new`.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

namespace kelmora::test {
namespace {

template <class Function, class... Args>
auto call(Function function, Args... args) {
    in_library = true;
    const auto result = function(args...);
    in_library = false;
    return result;
}

bool succeeded(std::int32_t result) {
    EXPECT_THAT(result, testing::AnyOf(0, -2));
    return result == 0;
}

class COutOfMemory : public testing::Test {
protected:
    COutOfMemory() { in_library = false; }

    /// Null when memory ran out.
    KelmoraNodeOpts* make_opts(const KelmoraRecvBuf* buf) const {
        KelmoraNodeOptsBuilder* builder = call(kelmora_node_opts_builder_new);
        if (builder == nullptr) return nullptr;
        call(kelmora_node_opts_builder_id, builder, id.secret.data(), id.pow);
        call(kelmora_node_opts_builder_udp_port, builder, std::uint16_t{0});
        KelmoraRecvBufTx* tx = call(kelmora_recv_buf_tx, buf);

        KelmoraNodeOpts* opts = nullptr;
        if (tx != nullptr && succeeded(call(kelmora_node_opts_builder_message_sink, builder, tx)) &&
            succeeded(call(kelmora_node_opts_builder_super_peers, builder, url.c_str())) &&
            succeeded(call(kelmora_node_opts_builder_udp_addrs, builder, "127.0.0.1"))) {
            succeeded(call(kelmora_node_opts_builder_build, builder, &opts));
        } else {
            EXPECT_EQ(call(kelmora_node_opts_builder_free, builder), 0);
        }
        return opts;
    }

    bool heard_hello() const { return receive_datagram(relay, {}).has_value(); }

    void use(const KelmoraBoundNode* node) const {
        EXPECT_TRUE(eventually([&] { return shortage.failures != 0 || heard_hello(); }));

        succeeded(call(kelmora_node_send_to, node, stranger.data(), nullptr, 0U));
        EXPECT_EQ(kelmora_node_send_to(node, stranger.data(), nullptr, 0), 0) << "with memory";

        KelmoraPeersList* list = nullptr;
        KelmoraPeersSnapshot* snapshot = nullptr;
        EXPECT_EQ(call(kelmora_node_peers_list, node, &list), 0);
        if (succeeded(call(kelmora_peers_list_peers, list, &snapshot))) {
            EXPECT_EQ(call(kelmora_peers_list_peers_free, snapshot), 0);
        }
    }

    void live_a_life() const {
        KelmoraRecvBuf* buf = call(kelmora_recv_buf_new, 1U);
        if (buf == nullptr) return;
        KelmoraRecvBufRx* rx = call(kelmora_recv_buf_rx, buf);
        KelmoraNodeOpts* opts = make_opts(buf);
        EXPECT_EQ(call(kelmora_recv_buf_free, buf), 0);

        KelmoraBoundNode* node = nullptr;
        if (opts != nullptr && succeeded(call(kelmora_node_bind, opts, &node))) {
            use(node);
            EXPECT_EQ(call(kelmora_node_bind_free, node), 0);
        }
        if (rx == nullptr) return;
        CKey sender;
        EXPECT_EQ(call(kelmora_recv_buf_recv, nullptr, rx, sender.data(), nullptr, 0U), -3);
    }

    const CIdentity id;
    const CKey stranger = CIdentity().key;
    const UniqueFd relay = bound_socket(SOCK_DGRAM, loopback());
    const std::string url = url_of(relay);
};

TEST_F(COutOfMemory, WhereverItStrikesTheCallReportsItAndNothingIsLeftBehind) {
    const Holdings holdings;
    for (const std::uint64_t length : {std::uint64_t{1}, UINT64_MAX}) {
        std::uint64_t first = 0;
        do {
            SCOPED_TRACE(fmt::format("{} failures from allocation {} on", length, first));
            while (heard_hello()) {
            }
            shortage.begin(first, length);
            live_a_life();
            shortage.end();
            ASSERT_TRUE(holdings.are_restored());
            ++first;
        } while (shortage.failures != 0 && !HasFailure());
        EXPECT_GT(first, 50U) << "the library does not use this program's operator new";
    }
}

TEST_F(COutOfMemory, ANodeWhoseHousekeepingDiesOfItStopsAltogether) {
    constexpr std::chrono::milliseconds kAWhile{200};
    const Scene scene([](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_housekeeping_interval(builder, 5);
    });
    ASSERT_TRUE(scene.outside.caught_up());

    shortage.begin(0, UINT64_MAX);
    ASSERT_TRUE(eventually([] { return shortage.failures != 0; }));
    std::this_thread::sleep_for(kAWhile);  // So that it also strikes whoever passes the news on.
    shortage.end();

    EXPECT_TRUE(eventually([&] {
        scene.outside.send(relayed(scene.outside.peer.hello(NodeTime::wall_clock())));
        return !receive_datagram(scene.outside.socket, kAWhile);
    }));
}

}  // namespace
}  // namespace kelmora::test
