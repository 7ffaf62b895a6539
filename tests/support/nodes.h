#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "node/bind.h"
#include "support/hand_peer.h"
#include "support/sockets.h"
#include "support/vectors.h"

/// Nodes as the library's inside sees them.
namespace kelmora::test {

class Inbox final : public MessageSink {
public:
    using Message = std::pair<PublicKey, Bytes>;

    void deliver(const PublicKey& sender, Bytes payload) override {
        const std::scoped_lock lock(mutex_);
        messages_.emplace_back(sender, std::move(payload));
    }

    std::vector<Message> messages() const {
        const std::scoped_lock lock(mutex_);
        return messages_;
    }

    bool has(const PublicKey& sender, const Bytes& payload) const {
        const std::scoped_lock lock(mutex_);
        return std::ranges::count(messages_, Message(sender, payload)) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

/// On a port of its own on loopback, with an `Inbox`, and content with any proof of work.
inline NodeOpts loopback_opts(const Identity& id, std::string_view super_peer_urls) {
    NodeOptsBuilder builder;
    builder.id = id;
    builder.message_sink = std::make_shared<Inbox>();
    builder.super_peers = parse_super_peer_urls(super_peer_urls).value();
    builder.udp_addrs = {ip("127.0.0.1")};
    builder.udp_port = 0;
    builder.min_pow_difficulty = 0;
    return builder.build().value();
}

inline CheckedOpts checked(NodeOpts opts) {
    return CheckedOpts::check(std::move(opts)).value();
}

inline const Inbox& inbox_of(const NodeInner& node) {
    return dynamic_cast<const Inbox&>(*node.opts.message_sink);
}

/// Null if the node has no such node peer.
inline std::shared_ptr<NodePeer> node_peer_of(const NodeInner& node, const PublicKey& key) {
    const auto entry = node.peers.find(key);
    if (!entry) return nullptr;
    return {std::make_shared<Peer>(*entry), entry->node_peer()};
}

/// The text of the failure, or "ok".
template <class T>
std::string outcome(const NodeResult<T>& result) {
    return result ? "ok" : to_string(result.error());
}

}  // namespace kelmora::test
