#include "node/super_peer_url.h"

#include <ranges>

#include "base/decimal.h"
#include "base/utf8.h"

namespace kelmora {
namespace {

constexpr std::string_view kScheme = "udp://";

std::optional<PublicKey> parse_public_key(std::string_view hex) {
    const auto bytes = hex_decode(hex);
    if (!bytes || bytes->size() != PublicKey::kSize) return std::nullopt;
    return PublicKey::from(std::span(*bytes).first<PublicKey::kSize>());
}

}  // namespace

std::expected<SuperPeerUrl, SuperPeerUrlError> SuperPeerUrl::parse(std::string_view text) {
    if (!text.starts_with(kScheme)) return std::unexpected(SuperPeerUrlError::InvalidUrl);
    text.remove_prefix(kScheme.size());
    const std::size_t question_mark = text.find('?');
    if (question_mark == std::string_view::npos) return std::unexpected(SuperPeerUrlError::NoAddr);

    SuperPeerUrl url;
    url.addr = text.substr(0, question_mark);
    std::optional<PublicKey> key;
    for (const auto piece : std::views::split(text.substr(question_mark + 1), '&')) {
        const std::string_view parameter(piece.begin(), piece.end());
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = parameter.substr(0, equals);
        const std::string_view value = parameter.substr(equals + 1);

        if (name == "tcpPort") {
            url.tcp_port = parse_decimal<std::uint16_t>(value).value_or(url.tcp_port);
        } else if (name == "networkId") {
            url.network_id = {parse_decimal<std::int32_t>(value).value_or(url.network_id.value)};
        } else if (name == "publicKey") {
            key = parse_public_key(value);
            if (!key) return std::unexpected(SuperPeerUrlError::InvalidPubKey);
        }
    }
    if (!key) return std::unexpected(SuperPeerUrlError::NoPublicKey);
    url.public_key = *key;
    return url;
}

std::expected<std::vector<SuperPeerUrl>, SuperPeerUrlError> parse_super_peer_urls(
    std::string_view text) {
    std::vector<SuperPeerUrl> urls;
    for (const std::string_view piece : split_whitespace(text)) {
        auto url = SuperPeerUrl::parse(piece);
        if (!url) return propagate(url);
        urls.push_back(std::move(*url));
    }
    return urls;
}

}  // namespace kelmora
