#pragma once

#include <gmock/gmock.h>
#include <linux/futex.h>
#include <malloc.h>
#include <sys/syscall.h>

#include <fstream>
#include <future>

#include "base/scope_exit.h"
#include "support/c_node.h"
#include "support/hand_peer.h"
#include "support/process.h"
#include "support/sockets.h"
#include "support/vectors.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): theirs, and null without a sanitizer
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

/// What the tests of the C interface share.
namespace kelmora::test {

inline constexpr std::uint64_t kAnHourMs = 3'600'000;

/// With a TCP port at which nobody can listen.
inline std::string url_of(const UniqueFd& udp, const CKey& key = CIdentity().key) {
    return fmt::format("udp://{}?publicKey={}&tcpPort=0", local_addr(udp), PublicKey{key});
}

/// An address without a port leaves a node no UDP path, so it connects in its first pass.
inline std::string tcp_only_url(std::uint16_t tcp_port, const PublicKey& key) {
    return fmt::format("udp://127.0.0.1?publicKey={}&tcpPort={}", key, tcp_port);
}

/// One housekeeping pass, and no timer that a test will see run out.
inline void hold_still(KelmoraNodeOptsBuilder* builder) {
    kelmora_node_opts_builder_housekeeping_interval(builder, kAnHourMs);
    kelmora_node_opts_builder_hello_timeout(builder, kAnHourMs);
}

/// The result of a bind. A node that comes of it is freed again.
inline std::int32_t try_bind(KelmoraNodeOpts* opts) {
    KelmoraBoundNode* node = nullptr;
    const std::int32_t result = kelmora_node_bind(opts, &node);
    EXPECT_EQ(node != nullptr, result == 0);
    if (node != nullptr) kelmora_node_bind_free(node);
    return result;
}

/// Frees `buf`, and tells whether that closed it. It hangs if anything still holds a sending side.
inline bool closes_when_freed(KelmoraRecvBuf* buf) {
    KelmoraRecvBufRx* rx = kelmora_recv_buf_rx(buf);
    kelmora_recv_buf_free(buf);
    CKey sender;
    return kelmora_recv_buf_recv(nullptr, rx, sender.data(), nullptr, 0) == -3;
}

/// The other end of one node: a super peer that never answers, and a peer driven by hand.
class Outside {
public:
    explicit Outside(const CIdentity& node)
        : peer(known_identity("bob"), PublicKey{node.key}), url(url_of(relay)) {}

    /// Learns the node's address from its first HELLO.
    void find_node() { node_addr = receive_datagram(relay).value().src; }

    bool send(ByteView packet) const { return send_datagram(socket, packet, node_addr); }
    void send_app(std::string_view text) const { send(peer.app(bytes_of(text))); }

    /// Whether the node has dealt with everything sent so far: it answers a HELLO in its turn.
    [[nodiscard]] bool caught_up() const {
        send(relayed(peer.hello(NodeTime::wall_clock())));
        return receive_datagram(socket).has_value();
    }

    /// Opens a direct path, and gives the short id that the node wants to be sent.
    ShortId meet() const {
        send(peer.hello(NodeTime::wall_clock()));
        for (;;) {
            Bytes packet = receive_datagram(socket).value().bytes;
            const auto [header, body] = PublicHeader::parse(packet).value();
            if (header.type() != MessageType::HELLO) continue;
            const ByteView hello = header.open(body, peer.rx_key()).value();
            send(peer.packet(MessageType::ACK, {hello.first(8)}));
            if (!caught_up()) throw std::runtime_error("the node has stopped answering");
            return ShortId::from(hello.last<4>());
        }
    }

    CNode::Message message(std::string_view text) const {
        return {peer.key().bytes, bytes_of(text)};
    }

    const UniqueFd relay = bound_socket(SOCK_DGRAM, loopback());
    const UniqueFd socket = bound_socket(SOCK_DGRAM, loopback());
    const HandPeer peer;
    const std::string url;
    SocketAddr node_addr;
};

/// A node that holds still, and its other end.
struct Scene {
    explicit Scene(const Configure& configure = {}, std::size_t queue_capacity = 4096)
        : node(
              id, outside.url,
              [&](KelmoraNodeOptsBuilder* builder) {
                  hold_still(builder);
                  if (configure) configure(builder);
              },
              queue_capacity) {
        outside.find_node();
    }

    const CIdentity id;
    Outside outside{id};
    CNode node;
};

/// A call that may block, on a thread of its own.
template <class Result>
class Call {
public:
    template <class Body>
    explicit Call(Body body)
        : result_(std::async(std::launch::async, [this, body] {
              thread_ = ::gettid();
              return body();
          })) {}

    [[nodiscard]] bool comes_to_wait() const {
        return eventually([&] { return is_waiting(); });
    }

    [[nodiscard]] bool returns() const {
        return result_.wait_for(kPatience) == std::future_status::ready;
    }

    Result get() { return result_.get(); }

private:
    /// A plain private wait is a passing one, for a lock such as the allocator's.
    bool is_waiting() const {
        std::ifstream state(fmt::format("/proc/self/task/{}/syscall", thread_.load()));
        long number = 0;
        std::string word;
        int operation = 0;
        state >> number >> word >> std::hex >> operation;
        return state && number == SYS_futex && operation != FUTEX_WAIT_PRIVATE &&
               operation != FUTEX_WAKE_PRIVATE;
    }

    std::atomic<pid_t> thread_ = 0;
    std::future<Result> result_;
};

template <class Body>
Call(Body) -> Call<std::invoke_result_t<Body>>;

/// The threads and descriptors that the process has now.
class Holdings {
public:
    [[nodiscard]] bool are_restored() const {
        return descriptor_count() == descriptors_ &&
               eventually([&] { return thread_count() == threads_; });
    }

private:
    /// A sanitizer may start a thread of its own along with the program's first.
    static std::ptrdiff_t settled_thread_count() {
        const auto first = fmt::format("/proc/self/task/{}", std::async(::gettid).get());
        std::ignore = eventually([&] { return !std::filesystem::exists(first); });
        return thread_count();
    }

    const std::ptrdiff_t threads_ = settled_thread_count();
    const std::ptrdiff_t descriptors_ = descriptor_count();
};

/// Bytes allocated and not freed, by all threads. The resident size would not do: a sanitizer sets
/// freed memory aside.
inline std::ptrdiff_t heap_in_use() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        return static_cast<std::ptrdiff_t>(__sanitizer_get_current_allocated_bytes());
    }
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<std::ptrdiff_t>(heap.uordblks + heap.hblkhd);
}

}  // namespace kelmora::test
