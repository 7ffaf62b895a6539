#include "node/candidates.h"

#include "crypto/siphash.h"
#include "message/endpoints.h"
#include "message/unite.h"

namespace kelmora {

std::uint16_t default_udp_port(const PublicKey& key) {
    constexpr std::uint64_t kFirstPort = 22528;
    constexpr std::uint64_t kPortCount = 43007;

    // The key, after its length as a little-endian 64-bit number.
    std::array<std::uint8_t, 8 + PublicKey::kSize> message{PublicKey::kSize};
    std::ranges::copy(key.bytes, message.begin() + 8);
    return static_cast<std::uint16_t>(kFirstPort + siphash13({}, message) % kPortCount);
}

Bytes my_endpoint_candidates(std::uint16_t udp_port, std::span<const IpAddr> local_ips) {
    // One place in a UNITE is left for the endpoint that the super peer observes.
    constexpr std::size_t kMaxCandidates = UniteMessage::kMaxEndpoints - 1;

    Endpoints endpoints;
    for (const IpAddr& ip : local_ips.first(std::min(local_ips.size(), kMaxCandidates))) {
        endpoints.emplace(ip, udp_port);
    }
    return endpoints_to_bytes(endpoints);
}

}  // namespace kelmora
