#pragma once

#include <gmock/gmock.h>

#include "support/log_capture.h"
#include "support/nodes.h"
#include "support/super_peer.h"

namespace kelmora::test {

/// For a node with a new identity, which does in a second what takes minutes by default.
inline NodeOpts brisk_opts(std::string_view super_peer_urls) {
    NodeOpts opts = loopback_opts(Identity::generate(), super_peer_urls);
    opts.housekeeping_interval = {20};
    opts.hello_timeout = {400};
    return opts;
}

/// For one that has one pass and no other, so that nothing changes behind the test's back.
inline NodeOpts one_pass_opts(std::string_view super_peer_urls) {
    NodeOpts opts = loopback_opts(Identity::generate(), super_peer_urls);
    opts.housekeeping_interval = {UINT64_MAX};
    return opts;
}

struct RunningNode {
    explicit RunningNode(NodeOpts opts, unsigned workers = 2)
        : runtime(workers), node(bind(runtime, checked(std::move(opts))).value()) {}

    NodeInner& inner() const { return *node.inner(); }
    const PublicKey& key() const { return inner().opts.id.public_key; }
    const Inbox& inbox() const { return inbox_of(inner()); }
    SocketAddr addr() const { return inner().bindings.load()->front()->local_addr; }

    /// Sends until the payload arrives: a datagram may be lost while a route is changing.
    [[nodiscard]] bool reaches(const RunningNode& other, std::string_view text) const {
        const Bytes payload = bytes_of(text);
        return eventually([&] {
            std::ignore = node.send_to(other.key(), payload);
            return other.inbox().has(key(), payload);
        });
    }

    Runtime runtime;
    Node node;
};

}  // namespace kelmora::test
