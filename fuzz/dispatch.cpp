// An input is a node's options and then a run of packets for it: junk, or the fuzzer's bytes as the
// body of a packet that a peer has properly armed, intact or damaged. No reply is ever sent.

#include "node/dispatch.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "message/unite.h"
#include "node/housekeeping/prune.h"
#include "require.h"
#include "support/nodes.h"

namespace kelmora::fuzz {
namespace {

using namespace test;

// So few that a short run of packets can fill the table and reach the refusals at its limit.
constexpr std::uint64_t kMaxPeers = 4;
constexpr std::uint8_t kDifficulty = 2;  // Some made-up senders pass, and some do not.

/// Makes the node put hostile bytes into words.
struct DiscardingLog final : LogSink {
    void write(LogRecord /*record*/) override {}
};

// Holds what one call of process_packet() delivers. Run::receive() empties it after each packet,
// so a message still present here means a second delivery of the same packet.
struct LastDelivery final : MessageSink {
    void deliver(const PublicKey& sender, Bytes payload) override {
        require(!message, "a packet is delivered at most once");
        message.emplace(sender, std::move(payload));
    }

    std::optional<Inbox::Message> message;
};

/// What is too slow to make for each input: the sockets and the keys.
struct Cast {
    Cast() {
        NodeOpts opts =
            loopback_opts(alice, fmt::format("udp://{}?publicKey={}", relay_addr, relay.key()));
        // Gives the node a second binding. Run::some_arrival() picks between index 0 and 1 and
        // depends on both being there.
        opts.udp_addrs.push_back(ip("127.0.0.2"));
        opts.max_peers = kMaxPeers;
        opts.min_pow_difficulty = kDifficulty;
        // Assembled once. Each input's node then borrows these bindings and the super peer's
        // keyring instead of opening sockets and deriving keys again.
        model = assemble_node(runtime, checked(std::move(opts))).value();
    }

    const Identity alice = known_identity("alice");
    const AgreementKeyPair agreement = alice.agreement_keys().value();
    const HandPeer bob{known_identity("bob"), alice.public_key};
    const HandPeer relay{known_identity("relay"), alice.public_key};
    const SocketAddr relay_addr = loopback(1);

    Runtime runtime{1};
    NodePtr model;
    // Made without a stream, so that housekeeping can put a writer on the TCP path with no
    // connection behind it.
    const std::shared_ptr<TcpWriter> closed_stream =
        std::make_shared<TcpWriter>(runtime.idlest_worker(), nullptr, CancellationToken());
    DiscardingLog log;
};

/// A node like the model that has heard from nobody, so that each input stands alone.
NodePtr fresh_node(const Cast& cast, NodeOpts opts) {
    const Keyring& model = *cast.model->super_peers.front();
    const UdpBindings bindings = *cast.model->bindings.load();
    // Without arming, the relay gets a keyring made from its public key alone, and the node below
    // gets no agreement keys. Both choices read the options, so they must come before the options
    // are moved into the node.
    const auto relay =
        std::make_shared<SuperPeer>(opts.arm_messages ? model : Keyring(model.key()), "", 0);
    relay->set_resolved_addrs({cast.relay_addr});
    relay->add_paths(bindings);

    const auto agreement = opts.arm_messages ? std::optional(cast.agreement) : std::nullopt;
    return std::make_shared<NodeInner>(std::move(opts), agreement, SuperPeers{relay}, bindings, 0,
                                       CancellationToken());
}

// The two marks are independent. An intact HELLO is authentic but has nothing due, and with arming
// off a plain APP can be due without being authentic.
struct Packet {
    Bytes bytes;
    bool authentic = false;  ///< Armed by the holder of the key, and not damaged.
    std::optional<Inbox::Message> due =
        std::nullopt;  ///< Of an APP that the node has no reason to refuse.
};

/// All that packets can teach a node about its peers, beyond that they exist.
struct Knowledge {
    explicit Knowledge(const NodeInner& node) {
        node.peers.for_each([&](const PublicKey&, const Peer& peer) {
            if (const NodePeer* node_peer = peer.node_peer()) {
                add(node_peer->paths);
                add(node_peer->relay_paths);
                tx_short_ids += node_peer->tx_short_id().value;
            } else {
                add(peer.super_peer()->paths);
                if (const auto tcp = peer.super_peer()->tcp_path()) add(tcp->path);
            }
        });
    }

    // Counts the path and adds its samples: paths with 2, 0 and 5 samples give 3 paths and 7
    // samples.
    void add(const PathCell& path) { ++paths, samples += path.load().sample_count; }

    template <class Key>
    void add(const CowMap<Key, PathPtr>& map) {
        for (const auto& [key, path] : map.snapshot()) add(*path);
    }

    friend bool operator==(const Knowledge&, const Knowledge&) = default;

    std::size_t paths = 0;
    std::size_t samples = 0;
    std::uint64_t tx_short_ids = 0;
};

class Run {
public:
    // The options are drawn from the front of the input and the steps from what follows. Changing
    // the order or number of draws gives every stored input another meaning.
    Run(Cast& cast, FuzzedDataProvider& input) : cast_(cast), input_(input) {
        // The sink is set for the whole process, so it is also cleared here, or the choice of the
        // last input would carry over.
        set_log_sink(rarely() ? &cast.log : nullptr);
        NodeOpts opts = cast.model->opts;
        opts.message_sink = sink_;
        opts.arm_messages = input.ConsumeBool();
        opts.process_unites = !rarely();
        // Set after the model's options went through checked(), so the node meets sizes from 0 to
        // 255 as they are. The scratch buffer is sized from the result, and so must come after
        // this and before the move.
        if (rarely()) opts.mtu = byte();
        scratch_.resize(opts.buffer_size());
        node_ = fresh_node(cast, std::move(opts));
    }

    // One step is either housekeeping or one packet. About one packet in eight is junk, and about
    // one in eight, junk or not, is then damaged.
    void step() {
        if (rarely()) return keep_house();
        Packet packet = rarely() ? Packet{some_bytes()} : peers_packet();
        if (rarely()) damage(packet);
        receive(packet, some_arrival());
    }

private:
    std::uint8_t byte() { return input_.ConsumeIntegral<std::uint8_t>(); }
    // True for 32 of the 256 values, one in eight. Once the input is used up, byte() gives 0 and
    // this gives false.
    bool rarely() { return byte() >= 224; }
    Bytes some_bytes() {
        // May give fewer bytes than drawn, when less of the input is left.
        return input_.ConsumeBytes<std::uint8_t>(
            input_.ConsumeIntegralInRange<std::size_t>(0, 511));
    }

    SuperPeer& relay() const { return *node_->super_peers.front(); }
    std::shared_ptr<NodePeer> bobs_entry() const { return node_peer_of(*node_, cast_.bob.key()); }

    /// What the node's other tasks and its host may do between two packets, less the sending.
    void keep_house() {
        switch (byte() % 6) {
            // The latest time there is, so that whatever is judged by its age looks as old as it
            // can.
            case 0: prune_peers(*node_, NodeTime{UINT64_MAX}); break;
            case 1: relay().set_tcp_path(); break;
            case 2: relay().remove_tcp_path(); break;
            case 3:
                // Has an effect only while there is a TCP path, which an earlier step must have
                // set.
                if (const auto tcp = relay().tcp_path()) tcp->set_stream(cast_.closed_stream);
                break;
            // Bob enters the table without a packet, so a later short APP can find him. A full
            // table may refuse him, and that is ignored.
            case 4: std::ignore = node_->find_or_enter(cast_.bob.key(), std::nullopt); break;
            default:
                if (const auto bob = bobs_entry()) {
                    bob->relay_paths.try_insert(&relay(), std::make_shared<PathCell>());
                }
        }
    }

    Packet peers_packet() {
        const bool from_bob = input_.ConsumeBool();
        // A copy, because dropping the keys below must not touch the shared cast.
        HandPeer sender = from_bob ? cast_.bob : cast_.relay;
        const bool as_expected = !rarely();
        // Without keys the packet goes out unarmed. As expected, the keys stay if the node arms
        // and go if it does not. Otherwise it is the reverse: an arming node gets a plain packet,
        // and a plain node an armed one.
        if (node_->opts.arm_messages != as_expected) sender.keys.reset();

        Bytes body = some_bytes();
        const auto type = MessageType{static_cast<std::uint8_t>(byte() % 4)};
        // Random bytes would hardly ever spell Bob's key, so half of the UNITE bodies get it in
        // front and concern a peer that the node may know.
        if (type == MessageType::UNITE && input_.ConsumeBool()) {
            body.insert(body.begin(), cast_.bob.key().bytes.begin(), cast_.bob.key().bytes.end());
        }

        Packet packet{.bytes = {}, .authentic = sender.keys.has_value()};
        const auto entry = bobs_entry();
        // Remembered from the last time he had an entry. After pruning, Bob can thus still use the
        // old id, and the node gets a short packet for a peer it has dropped.
        if (entry) bobs_short_id_ = entry->rx_short_id();
        const bool is_app = from_bob && type == MessageType::APP;
        const bool is_short = is_app && bobs_short_id_ && input_.ConsumeBool();
        if (is_short) {
            packet.bytes = sender.short_app(bobs_short_id_, body);
        } else {
            packet.bytes = sender.packet(type, {body});
            // Written after the packet was armed, and it still counts as authentic, because the
            // hop count is not covered by the arming.
            packet.bytes[PublicHeader::kHopCountOffset] = byte();
        }

        // A long header can bring Bob into a table with room, so 3 peers will do and 4 will not. A
        // short header carries too little for that and needs his entry to exist.
        const bool has_place = entry || (!is_short && node_->peers.size() < kMaxPeers);
        // The body is moved only now that the packet has been built from it. A packet whose arming
        // does not match the node's is never due.
        if (is_app && as_expected && has_place) packet.due.emplace(sender.key(), std::move(body));
        return packet;
    }

    // Cuts the packet off or changes one byte, and then withdraws both marks. An empty packet is
    // left alone, since there is no position to draw and its size minus one would wrap around.
    void damage(Packet& packet) {
        if (packet.bytes.empty()) return;
        const auto at = input_.ConsumeIntegralInRange<std::size_t>(0, packet.bytes.size() - 1);
        // No bits to flip means truncation: at position 10, ten bytes remain. The position is
        // below the size, so at least one byte is lost.
        if (const std::uint8_t flips = byte(); flips == 0) {
            packet.bytes = Bytes(packet.bytes.data(), packet.bytes.data() + at);
        } else if (at != PublicHeader::kHopCountOffset) {
            packet.bytes[at] ^= flips;
        } else {
            return;
        }
        packet.authentic = false;
        packet.due.reset();
    }

    Arrival some_arrival() {
        // The packet seems to come from the relay's address, or in half of the cases from another
        // port. It then has either a relay peer, as a frame over TCP has, or a UDP binding, but
        // not both.
        Arrival arrival{.src = cast_.relay_addr, .scratch = scratch_};
        if (input_.ConsumeBool()) arrival.src.port = byte();
        if (input_.ConsumeBool()) {
            arrival.relay_peer = &relay();
        } else {
            arrival.binding = node_->bindings.load()->at(byte() % 2).get();
        }
        return arrival;
    }

    // Takes the state before and after one packet and checks the difference. The limits hold for
    // any packet, while the rules about forgeries apply only if the node arms.
    void receive(const Packet& packet, const Arrival& arrival) {
        const Knowledge before(*node_);
        const std::size_t peers_before = node_->peers.size();
        const std::size_t ids_before = node_->rx_short_ids.size();

        // A copy of just the packet's length, so that a memory checker can notice a read beyond
        // its end. The node may also write to it, which the caller's packet does not allow.
        Bytes exact_fit = packet.bytes;
        const auto replies = process_packet(*node_, exact_fit, arrival);
        // Takes the message out, so the sink is empty for the next packet.
        const auto delivered = std::exchange(sink_->message, std::nullopt);
        const Knowledge after(*node_);

        if (packet.due)
            require(delivered == packet.due, "a genuine payload arrives as it was sent");
        if (!replies) require(!delivered, "a refused packet is not delivered");
        if (node_->opts.arm_messages) {
            // Stricter than the check above: if nothing is due, nothing may arrive. Without arming
            // this cannot be asked, since junk may happen to form a valid APP.
            require(delivered == packet.due, "only a genuine payload is delivered");
            if (!packet.authentic) {
                require(!replies || replies->empty(), "a forgery is not answered");
                require(after == before, "a forgery teaches nothing");
            }
        }
        if (replies) check(*replies, arrival);

        const std::size_t entered = node_->peers.size() - peers_before;
        const std::size_t probes = replies ? replies->udp.size() : 0;
        require(node_->peers.size() <= kMaxPeers, "the table keeps to its limit");
        require(node_->rx_short_ids.size() == ids_before + entered, "a peer has one short id");
        // Without probes one new path is allowed, for the source of the packet. With 5 probes it
        // may be 5, but not 6.
        require(after.paths <= before.paths + std::max<std::size_t>(probes, 1),
                "a packet opens one path, or those that it has probed");
        if (entered != 0) {
            // A new peer can come only from a packet with a full header, so parsing it again must
            // succeed here, and it names the sender whose proof of work is checked.
            const PublicHeader header = PublicHeader::parse(exact_fit).value().header;
            require(verify_pow(header.sender(), header.pow(), kDifficulty),
                    "a place in the table takes a proof of work");
        }
    }

    // Takes the replies by value, because parsing and opening them needs bytes that can be written
    // to.
    void check(Replies replies, const Arrival& arrival) const {
        require(replies.udp.size() <= UniteMessage::kMaxEndpoints * node_->bindings.load()->size(),
                "no packet brings more replies than a full UNITE");
        require(replies.tcp.size() <= (arrival.relay_peer != nullptr ? 1 : 0),
                "only a frame is answered by a frame");
        for (UdpReply& reply : replies.udp) check(reply.bytes);
        for (TcpReply& reply : replies.tcp) check(reply.bytes);
    }

    void check(MutableBytes reply) const {
        const auto [header, body] = PublicHeader::parse(reply).value();
        require(header.sender() == cast_.alice.public_key, "a reply is in the node's name");
        require(header.armed() == node_->opts.arm_messages, "a reply is armed if the node arms");
        if (header.armed()) {
            // Only Bob's key is at hand, so a reply that it does not open passes if it is
            // addressed to somebody else, such as the relay.
            require(header.open(body, cast_.bob.rx_key()).has_value() ||
                        header.recipient() != cast_.bob.key(),
                    "a reply can be read by its recipient");
        }
    }

    const Cast& cast_;
    FuzzedDataProvider& input_;
    const std::shared_ptr<LastDelivery> sink_ = std::make_shared<LastDelivery>();
    NodePtr node_;
    Bytes scratch_;
    // Starts out empty, and until Bob has had an entry no short packet is made.
    ShortId bobs_short_id_;  // Outlives his entry, as it does in his own table.
};

}  // namespace
}  // namespace kelmora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kMaxSteps = 32;
    // Made at the first input and never destroyed, so the sockets and keys serve all inputs, and
    // nothing is torn down at exit while it may still be in use.
    static auto& cast = *new kelmora::fuzz::Cast();

    FuzzedDataProvider input(data, size);
    kelmora::fuzz::Run run(cast, input);
    // Each step draws at least one byte, so the loop ends when the input does, or after 32 steps
    // to bound the time for a long one.
    for (int i = 0; i < kMaxSteps && input.remaining_bytes() != 0; ++i) run.step();
    return 0;
}
