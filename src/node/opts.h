#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/ip_addr.h"
#include "base/node_time.h"
#include "identity/identity.h"
#include "net/datagram_batch.h"
#include "node/message_sink.h"
#include "node/super_peer_url.h"

namespace kelmora {

enum class NodeOptsBuildError : std::uint8_t { MissingField, Invalid };

std::string_view error_text(NodeOptsBuildError error);

/// The options that have a plain default.
struct NodeSettings {
    std::vector<IpAddr> udp_addrs;          ///< Empty: every usable address, as they come and go.
    std::optional<std::uint16_t> udp_port;  ///< None: derived from the public key.
    std::uint64_t udp_sockets = 1;          ///< For each address.
    std::uint64_t mtu = 1472;               ///< Of a whole packet.
    std::uint64_t max_peers = 8192;         ///< Super peers included. 0: no limit.
    Millis hello_timeout{30'000};
    Millis hello_max_age{300'000};
    Millis housekeeping_interval{5000};
    std::uint8_t min_pow_difficulty = 24;
    bool arm_messages = true;
    bool process_unites = true;
    bool enforce_tcp = false;
};

struct NodeOpts : NodeSettings {
    /// `mtu`, as far as a packet can be that long.
    std::size_t buffer_size() const {
        return static_cast<std::size_t>(std::min<std::uint64_t>(mtu, kMaxPacketSize));
    }

    Identity id;
    std::shared_ptr<MessageSink> message_sink;
    std::vector<SuperPeerUrl> super_peers;
};

struct NodeOptsBuilder : NodeSettings {
    Result<NodeOpts, NodeOptsBuildError> build() const;

    std::optional<Identity> id;                            ///< Required.
    std::shared_ptr<MessageSink> message_sink;             ///< Required.
    std::optional<std::vector<SuperPeerUrl>> super_peers;  ///< None: the built-in ones.
};

/// Options that a node can run with. Binding takes nothing else.
class CheckedOpts {
public:
    static Result<CheckedOpts, NodeOptsBuildError> check(NodeOpts opts);

    NodeOpts take() && { return std::move(opts_); }

private:
    explicit CheckedOpts(NodeOpts opts) : opts_(std::move(opts)) {}

    NodeOpts opts_;
};

}  // namespace kelmora
