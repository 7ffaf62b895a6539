#include "message/endpoints.h"

namespace kelmora {

std::string to_string(const Endpoint& endpoint) {
    return fmt::format("{}:{}", endpoint.ip(), endpoint.port);
}

std::string to_string(const Endpoints& endpoints) {
    return join(endpoints, " ");
}

Endpoints endpoints_from_bytes(ByteView records) {
    Endpoints endpoints;
    for (; records.size() >= Endpoint::kSize; records = records.subspan(Endpoint::kSize)) {
        const auto port = load_be<std::uint16_t>(records.first<2>());
        if (port == 0) continue;
        IpAddr::V6Bytes addr{};
        std::ranges::copy(records.subspan<2, 16>(), addr.begin());
        endpoints.emplace(IpAddr::unmapped(addr), port);
    }
    return endpoints;
}

Bytes endpoints_to_bytes(const Endpoints& endpoints) {
    Bytes records(endpoints.size() * Endpoint::kSize);
    auto out = records.begin();
    for (const Endpoint& endpoint : endpoints) {
        out = std::ranges::copy(to_be(endpoint.port), out).out;
        out = std::ranges::copy(endpoint.addr, out).out;
    }
    return records;
}

}  // namespace kelmora
