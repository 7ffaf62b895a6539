// Whole nodes through the C interface, armed, against two bare blocking UDP sockets.

#include <atomic>
#include <ctime>
#include <thread>

#include "report.h"
#include "support/c_node.h"
#include "support/super_peer.h"

namespace kelmora::bench {
namespace {

using namespace std::chrono_literals;
using namespace test;

// An end of a link has `send(bytes)`, and `receive(buffer)`, which waits and gives the length.

class BareEnd {
public:
    SocketAddr addr() const { return local_addr(socket_); }
    void aim_at(const BareEnd& other) { other_ = NativeAddr(other.addr()); }

    void send(ByteView bytes) const {
        must(static_cast<int>(
            ::sendto(socket_.get(), bytes.data(), bytes.size(), 0, other_.get(), other_.size())));
    }

    int receive(MutableBytes buffer) const {
        NativeAddr src;
        socklen_t size = NativeAddr::kCapacity;
        return must(static_cast<int>(
            ::recvfrom(socket_.get(), buffer.data(), buffer.size(), 0, src.get(), &size)));
    }

private:
    UniqueFd socket_ = bound_socket(SOCK_DGRAM, loopback());
    NativeAddr other_;
};

class NodeEnd {
public:
    explicit NodeEnd(const TestSuperPeer& super_peer)
        : node_(CIdentity(), super_peer.url(), {}, 1 << 20) {}

    /// Returns when the path is direct and the header short.
    void aim_at(const NodeEnd& other) {
        other_ = other.node_.key();
        const Bytes fits_only_the_short_header(KELMORA_DEFAULT_MAX_SEND_LEN + 1);
        const bool met = eventually([&] {
            node_.send(other_, {});
            return node_.send(other_, fits_only_the_short_header) == KELMORA_OK;
        });
        if (!met) throw std::runtime_error("the nodes found no direct path");
        while (other.node_.receive().value().payload.empty()) {
        }
    }

    void send(ByteView bytes) const { must(node_.send(other_, bytes)); }

    int receive(MutableBytes buffer) const {
        CKey sender;
        return must(kelmora_recv_buf_recv(node_.handle(), node_.rx(), sender.data(), buffer.data(),
                                          buffer.size()));
    }

private:
    CNode node_;
    CKey other_{};
};

/// Runs `on_payload` for what `to` receives while `work` runs. An empty payload ends a round.
template <class End, class OnPayload, class Work>
void with_receiver(const End& from, const End& to, OnPayload on_payload, Work work) {
    std::atomic<bool> ended = false;
    const std::jthread receiver([&] {
        Bytes buffer(2048);
        bool started = false;  // Until then, an empty payload is left over from the last round.
        for (;;) {
            const auto length = static_cast<std::size_t>(to.receive(buffer));
            if (length == 0 && started) break;
            if (length == 0) continue;
            started = true;
            on_payload(ByteView(buffer).first(length));
        }
        ended = true;
    });
    work();
    if (!eventually([&] { return from.send({}), ended.load(); })) std::abort();
}

/// Thousands a second. Whatever is lost, or still under way at the end, does not count.
template <class End>
Measure delivery_rate(const End& from, const End& to, std::size_t size) {
    return [&from, &to, size](Seconds duration) {
        const Bytes payload(size);
        alignas(64) std::atomic<int> delivered = 0;
        double rate = 0;
        with_receiver(
            from, to, [&](ByteView) { delivered.fetch_add(1, std::memory_order_relaxed); },
            [&] {
                const auto start = Clock::now();
                rate_of(duration, [&] { from.send(payload); });
                rate = delivered / Seconds(Clock::now() - start).count();
            });
        return rate / 1000;
    };
}

/// Microseconds.
template <class End>
Measure round_trip(const End& near, const End& far) {
    return [&near, &far](Seconds duration) {
        const Bytes payload(64);
        Bytes buffer(2048);
        std::vector<double> times;
        const auto ping = [&] {
            const auto start = Clock::now();
            near.send(payload);
            while (near.receive(buffer) == 0) {
            }
            times.push_back(Seconds(Clock::now() - start).count() * 1e6);
        };
        with_receiver(
            near, far, [&](ByteView bytes) { far.send(bytes); }, [&] { rate_of(duration, ping); });
        return median(times);
    };
}

}  // namespace

void bench_datagrams(const Report& report) {
    BareEnd bare_a;
    BareEnd bare_b;
    bare_a.aim_at(bare_b);
    bare_b.aim_at(bare_a);

    const TestSuperPeer super_peer;
    NodeEnd a(super_peer);
    NodeEnd b(super_peer);
    a.aim_at(b);
    b.aim_at(a);

    for (const std::size_t size : {64U, 1200U}) {
        report.compare(fmt::format("payloads delivered, {} bytes", size), "k/s",
                       delivery_rate(a, b, size), delivery_rate(bare_a, bare_b, size),
                       "at least 1.0x");
    }
    report.compare("median round trip, 64 bytes", "us", round_trip(a, b),
                   round_trip(bare_a, bare_b), "at most 2.0x");
}

/// The whole process is timed, so the super peer's share is in the figure too.
void bench_idling(const Report& report) {
    const TestSuperPeer super_peer;
    const CNode node(CIdentity(), super_peer.url());
    std::this_thread::sleep_for(100ms);

    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(report.effort().idle);
    const double busy = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    Report::figure("an idle node, of one core", 100 * busy / report.effort().idle.count(), "%",
                   "under 0.1 %");
}

}  // namespace kelmora::bench
