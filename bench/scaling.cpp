// What a full table of peers costs. The node runs no task: the benchmark makes each call itself.

#include <malloc.h>

#include "node/dispatch.h"
#include "node/housekeeping/pass.h"
#include "report.h"
#include "support/nodes.h"

namespace kelmora::bench {
namespace {

using namespace test;

// Drops each payload, so that repeated dispatching does not pile up memory.
class Discard final : public MessageSink {
public:
    void deliver(const PublicKey& /*sender*/, Bytes /*payload*/) override {}
};

// Large blocks that malloc maps directly are missing from uordblks and counted in hblkhd, so it
// takes the sum of both to see a big table.
std::size_t heap_in_use() {
    const auto heap = ::mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

/// A node whose peers, one super peer among them, are all in use and directly reachable.
class Crowd {
public:
    // The super peer is one of the count, so 8192 means 8191 node peers. The count must be at
    // least 2, or the division below has no peers to divide by. The heap is first read when the
    // node already stands, which keeps the node's own memory out of the figure.
    explicit Crowd(std::size_t peers) : node_peers_(peers - 1), node_(assemble()) {
        const std::size_t before = heap_in_use();
        for (std::size_t i = 0; i < node_peers_; ++i) meet(Identity::generate());
        bytes_per_peer_ =
            static_cast<double>(heap_in_use() - before) / static_cast<double>(node_peers_);
    }

    double bytes_per_peer() const { return bytes_per_peer_; }

    /// Nanoseconds.
    Measure send() {
        return [this](Seconds duration) {
            // Turns calls a second into time for each call: 5 million a second are 200 ns.
            return 1e9 / rate_of(duration, [&] { node_.send_to(last_key_, payload_).value(); });
        };
    }

    /// Nanoseconds.
    Measure dispatch() {
        return [this](Seconds duration) {
            Bytes packet;
            // Processing may change the packet in place, so each call starts from a new copy. The
            // copying is in the figure for both crowds.
            return 1e9 / rate_of(duration, [&] { receive(packet = last_packet_); });
        };
    }

    /// Microseconds for each node peer.
    Measure pass() {
        return [this](Seconds duration) {
            const auto start = Clock::now();
            std::size_t visits = 0;
            // One pass counts as a visit to each node peer, so 10 passes over 511 peers are 5110
            // visits. The time is divided by visits, which makes crowds of different sizes
            // comparable.
            for (; Clock::now() - start < duration; visits += node_peers_) {
                runtime_.block_on(housekeeping(runtime_, node_.inner())).value();
            }
            return Seconds(Clock::now() - start).count() * 1e6 / static_cast<double>(visits);
        };
    }

private:
    // Runs while the members are still being initialised, and uses far_addr_ and runtime_, so both
    // must stay declared above node_.
    Node assemble() {
        NodeOpts opts = loopback_opts(
            Identity::generate(),
            fmt::format("udp://{}?publicKey={}", far_addr_, Identity::generate().public_key));
        opts.message_sink = std::make_shared<Discard>();
        opts.hello_timeout = {3'600'000};  // Nobody answers after the first time.
        return Node(assemble_node(runtime_, checked(std::move(opts))).value());
    }

    void receive(Bytes& packet) {
        const Arrival arrival{.src = far_addr_, .binding = binding_.get(), .scratch = scratch_};
        // value() throws if the packet is refused, so a benchmark cannot quietly time the path for
        // refusals.
        process_packet(*node_.inner(), packet, arrival).value();
    }

    // The order matters: the node must have entered the peer from its hello and ack before it can
    // be sent to, and before its entry can give the short id that the last packet is made with.
    // Only the key and packet of the last peer met are kept for the measurements.
    void meet(const Identity& id) {
        const HandPeer peer(id, node_.inner()->opts.id.public_key);
        const NodeTime now = NodeTime::wall_clock();
        for (Bytes packet : {peer.hello(now, {1}), peer.ack(now)}) receive(packet);
        node_.send_to(peer.key(), payload_).value();

        last_key_ = peer.key();
        last_packet_ =
            peer.short_app(node_peer_of(*node_.inner(), last_key_)->rx_short_id(), payload_);
    }

    const std::size_t node_peers_;
    const UniqueFd far_socket_ = bound_socket(SOCK_DGRAM, loopback());  // Never read.
    const SocketAddr far_addr_ = local_addr(far_socket_);
    const Bytes payload_ = Bytes(64);
    Runtime runtime_{1};
    Node node_;
    // Taken from the finished node, so it has to be declared after node_.
    const std::shared_ptr<UdpBinding> binding_ = node_.inner()->bindings.load()->front();
    Bytes scratch_ = Bytes(1472);
    PublicKey last_key_;
    Bytes last_packet_;
    double bytes_per_peer_ = 0;
};

}  // namespace

void bench_scaling(const Report& report) {
    Crowd two(2);
    Crowd some(512);
    Crowd full(8192);
    report.compare("one send, 8192 peers against 2", "ns", full.send(), two.send(), "at most 1.2x");
    report.compare("one dispatch, 8192 peers against 2", "ns", full.dispatch(), two.dispatch(),
                   "at most 1.2x");
    // Measured against 512 rather than 2, because with a single node peer the fixed cost of a pass
    // would all fall on that one peer.
    report.compare("a pass, per active peer, 8192 against 512", "us", full.pass(), some.pass(),
                   "at most 1.5x");
    Report::figure("memory for an active node peer", full.bytes_per_peer(), "B", "at most 2048 B");
}

}  // namespace kelmora::bench
