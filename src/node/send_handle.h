#pragma once

#include <memory>

#include "node/inner.h"
#include "peer/send_route.h"

namespace kelmora {

/// Sends to one node peer, by a route that housekeeping keeps fresh. Any thread may use it.
class SendHandle {
public:
    /// Enters the recipient if it is new. The first route relays through the default route.
    static NodeResult<SendHandlePtr> create(const NodePtr& node, const PublicKey& recipient);

    SendHandle(NodePtr node, const PublicKey& recipient, SendRoute route)
        : recipient_(recipient),
          node_(std::move(node)),
          route_(std::make_shared<const SendRoute>(std::move(route))) {}

    /// Runs on the caller's thread, and blocks only while a socket is full.
    NodeResult<> send(ByteView payload) const;

    const PublicKey& recipient() const { return recipient_; }
    std::shared_ptr<const SendRoute> route() const { return route_.load(); }
    void set_route(SendRoute route) {
        route_.store(std::make_shared<const SendRoute>(std::move(route)));
    }

    /// Lets go of the node. Every later send fails.
    void detach() { node_.store(nullptr); }

private:
    const PublicKey recipient_;
    AtomicCell<NodeInner> node_;
    AtomicCell<const SendRoute> route_;
};

}  // namespace kelmora
