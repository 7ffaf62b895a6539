#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <set>

#include "lab/network.h"
#include "support/c_node.h"
#include "support/super_peer.h"

namespace kelmora::test {

inline constexpr std::chrono::milliseconds kHousekeepingInterval{50};
inline constexpr std::chrono::milliseconds kHelloTimeout{500};

/// Its number, and then bytes whose count and values follow from it.
inline Bytes numbered_payload(std::uint32_t number) {
    std::mt19937 random(number);
    Bytes payload(sizeof number + random() % (KELMORA_DEFAULT_MAX_SEND_LEN - sizeof number + 1));
    std::ranges::generate(payload, [&] { return static_cast<std::uint8_t>(random()); });
    std::memcpy(payload.data(), &number, sizeof number);
    return payload;
}

/// A node that is told nothing about its site, and the payloads that it has sent and received.
struct Party {
    Party(const Internet& internet, int number, SiteKind kind) : site(internet, number, kind) {}

    static void configure(KelmoraNodeOptsBuilder* builder) {
        must(kelmora_node_opts_builder_udp_addrs(builder, ""));
        must(kelmora_node_opts_builder_udp_port_none(builder));
        must(kelmora_node_opts_builder_hello_timeout(builder, kHelloTimeout.count()));
        must(kelmora_node_opts_builder_housekeeping_interval(builder,
                                                             kHousekeepingInterval.count()));
    }

    void start(const std::string& super_peers) {
        site.host().inside([&] { node.emplace(id, super_peers, configure); });
    }

    std::int32_t send_to(const Party& other) {
        return node->send(other.id.key, numbered_payload(sent++));
    }

    /// Whatever has arrived, in any test, has to be just what `other` sent.
    void collect_from(const Party& other) {
        while (const auto message = node->try_receive()) {
            std::uint32_t number = 0;
            ASSERT_GE(message->payload.size(), sizeof number);
            std::memcpy(&number, message->payload.data(), sizeof number);
            ASSERT_EQ(*message, (CNode::Message{other.id.key, numbered_payload(number)}));
            received.insert(number);
        }
    }

    /// Sends until a payload arrives. Those sent before the call do not count.
    [[nodiscard]] bool reaches(Party& other) {
        const std::uint32_t first = sent;
        const auto arrived = [&] {
            other.collect_from(*this);
            return other.received.lower_bound(first) != other.received.end();
        };
        return eventually([&] {
            if (arrived()) return true;
            send_to(other);
            return false;
        });
    }

    bool has_path_to(const Party& other) const { return node->lists_as_reachable(other.id.key); }

    const Site site;
    CIdentity id;
    std::optional<CNode> node;
    std::uint32_t sent = 0;
    std::set<std::uint32_t> received;
};

enum class Route : std::uint8_t { Direct, Relayed };

/// Two parties at a site each, and super peers between them. Nothing runs until `start`.
struct Lab {
    Lab(SiteKind alices, SiteKind bobs) : alice(internet, 1, alices), bob(internet, 2, bobs) {}

    void start(std::size_t super_peer_count = 1) {
        super_peers.resize(super_peer_count);
        urls.clear();
        for (auto& super_peer : super_peers) {
            const SuperPeerConfig config{.ip = ip(Internet::kServer),
                                         .unite_interval = kHelloTimeout};
            internet.inside([&] { super_peer.emplace(config); });
            urls += super_peer->url() + " ";
        }
        alice.start(urls);
        bob.start(urls);
    }

    [[nodiscard]] bool exchange() { return alice.reaches(bob) && bob.reaches(alice); }

    [[nodiscard]] bool settles_on(Route route) {
        return eventually([&] { return keeps_to(route); });
    }

    /// Whether all payloads take `route`, for longer than a path lasts that is not kept up.
    [[nodiscard]] bool keeps_to(Route route) {
        const auto end = std::chrono::steady_clock::now() + 2 * kHelloTimeout;
        const bool direct = route == Route::Direct;
        for (int round = 0; round < 10 || std::chrono::steady_clock::now() < end; ++round) {
            const std::size_t before = relayed();
            if (!exchange()) return false;
            if (direct ? relayed() != before : relayed() < before + 2) return false;
            if (alice.has_path_to(bob) != direct || bob.has_path_to(alice) != direct) return false;
        }
        return true;
    }

    /// Payloads, by the super peers that are running.
    std::size_t relayed() const {
        std::size_t count = 0;
        for (const auto& super_peer : super_peers) {
            if (super_peer) count += super_peer->stats().apps();
        }
        return count;
    }

    const Internet internet;
    std::deque<std::optional<TestSuperPeer>> super_peers;
    std::string urls;
    Party alice;
    Party bob;
};

}  // namespace kelmora::test
