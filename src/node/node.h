#pragma once

#include <vector>

#include "node/inner.h"
#include "node/send_handle.h"

namespace kelmora {

struct PeerInfo {
    PublicKey public_key;
    bool super_peer;
    bool reachable;
};

/// Keeps a node running. It must go before the runtime that its tasks run on.
class Node {
public:
    explicit Node(NodePtr inner) : inner_(std::move(inner)) {}
    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) = delete;
    ~Node() {
        if (inner_) drop();
    }

    const NodePtr& inner() const { return inner_; }

    /// The recipient's handle if somebody holds one, and otherwise a new one.
    NodeResult<SendHandlePtr> send_handle(const PublicKey& recipient) const;

    NodeResult<> send_to(const PublicKey& recipient, ByteView payload) const;

    /// Every peer, in no order.
    std::vector<PeerInfo> peers(NodeTime now) const;

private:
    void drop();

    NodePtr inner_;
};

}  // namespace kelmora
