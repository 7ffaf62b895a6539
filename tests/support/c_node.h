#pragma once

#include <kelmora.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/// Nodes as a host sees them: through kelmora.h and nothing else. What must not fail throws.
namespace kelmora::test {

using CKey = std::array<std::uint8_t, KELMORA_PUBLIC_KEY_LEN>;

inline std::int32_t must(std::int32_t result) {
    if (result < 0) throw std::runtime_error("a call failed with " + std::to_string(result));
    return result;
}

struct CIdentity {
    explicit CIdentity(std::uint8_t difficulty = 0) {
        must(kelmora_generate_identity(secret.data(), key.data(), &pow, difficulty));
    }

    std::array<std::uint8_t, KELMORA_SECRET_KEY_LEN> secret{};
    CKey key{};
    std::int32_t pow = 0;
};

/// Sets further options, or sets some again.
using Configure = std::function<void(KelmoraNodeOptsBuilder*)>;

/// For a node on a port of its own on loopback that is content with any proof of work.
inline KelmoraNodeOpts* build_opts(const CIdentity& id, const KelmoraRecvBuf* buf,
                                   const std::string& super_peers,
                                   const Configure& configure = {}) {
    KelmoraNodeOptsBuilder* builder = kelmora_node_opts_builder_new();
    must(kelmora_node_opts_builder_id(builder, id.secret.data(), id.pow));
    must(kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf)));
    must(kelmora_node_opts_builder_super_peers(builder, super_peers.c_str()));
    must(kelmora_node_opts_builder_udp_addrs(builder, "127.0.0.1"));
    must(kelmora_node_opts_builder_udp_port(builder, 0));
    must(kelmora_node_opts_builder_min_pow_difficulty(builder, 0));
    if (configure) configure(builder);

    KelmoraNodeOpts* opts = nullptr;
    must(kelmora_node_opts_builder_build(builder, &opts));
    return opts;
}

/// A bound node with a receive buffer that closes when the node is freed.
class CNode {
public:
    struct Message {
        friend bool operator==(const Message&, const Message&) = default;

        CKey sender{};
        std::vector<std::uint8_t> payload;
    };

    struct PeerEntry {
        CKey key{};
        bool super_peer = false;
        bool reachable = false;
    };

    CNode(const CIdentity& id, const std::string& super_peers, const Configure& configure = {},
          std::size_t queue_capacity = 4096)
        : key_(id.key) {
        KelmoraRecvBuf* buf = kelmora_recv_buf_new(queue_capacity);
        rx_ = kelmora_recv_buf_rx(buf);
        KelmoraNodeOpts* opts = build_opts(id, buf, super_peers, configure);
        kelmora_recv_buf_free(buf);
        must(kelmora_node_bind(opts, &node_));
    }
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    ~CNode() { free(); }

    /// After this, only the receive calls may be made.
    void free() {
        if (!std::exchange(freed_, true)) kelmora_node_bind_free(node_);
    }

    const CKey& key() const { return key_; }
    KelmoraBoundNode* handle() const { return node_; }
    KelmoraRecvBufRx* rx() const { return rx_; }

    std::int32_t send(const CKey& recipient, std::span<const std::uint8_t> payload) const {
        return kelmora_node_send_to(node_, recipient.data(), payload.data(), payload.size());
    }

    std::int32_t queued() const { return kelmora_recv_buf_len(node_, rx_); }

    /// Waits. None once the queue is closed.
    std::optional<Message> receive() const {
        static thread_local std::vector<std::uint8_t> buffer(KELMORA_MAX_RECV_LEN);
        Message message;
        const std::int32_t length =
            kelmora_recv_buf_recv(node_, rx_, message.sender.data(), buffer.data(), buffer.size());
        if (length == KELMORA_ERR_RECV_BUF_CLOSED) return std::nullopt;
        message.payload.assign(buffer.begin(), buffer.begin() + must(length));
        return message;
    }

    /// Does not wait, provided that no other thread receives.
    std::optional<Message> try_receive() const { return queued() > 0 ? receive() : std::nullopt; }

    std::vector<PeerEntry> peers() const {
        KelmoraPeersList* list = nullptr;
        KelmoraPeersSnapshot* snapshot = nullptr;
        must(kelmora_node_peers_list(node_, &list));
        must(kelmora_peers_list_peers(list, &snapshot));
        std::vector<PeerEntry> entries(kelmora_peers_list_peers_len(snapshot));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            must(kelmora_peers_list_peer_pk(snapshot, i, entries[i].key.data()));
            entries[i].super_peer = must(kelmora_peers_list_peer_super_peer(snapshot, i)) == 1;
            entries[i].reachable = must(kelmora_peers_list_peer_reachable(snapshot, i)) == 1;
        }
        kelmora_peers_list_peers_free(snapshot);
        return entries;
    }

    bool lists_as_reachable(const CKey& peer) const {
        for (const PeerEntry& entry : peers()) {
            if (entry.key == peer) return entry.reachable;
        }
        return false;
    }

private:
    CKey key_;
    KelmoraBoundNode* node_ = nullptr;
    KelmoraRecvBufRx* rx_ = nullptr;
    bool freed_ = false;
};

}  // namespace kelmora::test
