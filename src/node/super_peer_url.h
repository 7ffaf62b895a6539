#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "identity/public_key.h"
#include "message/public_header.h"

namespace kelmora {

enum class SuperPeerUrlError : std::uint8_t { NoPublicKey, NoAddr, InvalidUrl, InvalidPubKey };

/// udp://HOST:PORT?publicKey=HEX&networkId=N&tcpPort=PORT
struct SuperPeerUrl {
    /// Only the key is required. Unknown parameters and unreadable numbers are passed over.
    static std::expected<SuperPeerUrl, SuperPeerUrlError> parse(std::string_view text);

    std::string addr;  ///< HOST:PORT, not yet looked at.
    PublicKey public_key;
    NetworkId network_id{1};
    std::uint16_t tcp_port = 443;
};

/// URLs with white space between them. The first bad one fails the list.
std::expected<std::vector<SuperPeerUrl>, SuperPeerUrlError> parse_super_peer_urls(
    std::string_view text);

}  // namespace kelmora
