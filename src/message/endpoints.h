#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "base/bytes.h"
#include "base/ip_addr.h"

namespace kelmora {

/// A UDP address at which a node may be reached. On the wire: the port, then 16 address bytes.
struct Endpoint {
    static constexpr std::size_t kSize = 18;

    Endpoint(const IpAddr& ip, std::uint16_t udp_port) : port(udp_port), addr(ip.mapped()) {}

    IpAddr ip() const { return IpAddr::unmapped(addr); }

    friend auto operator<=>(const Endpoint&, const Endpoint&) = default;

    std::uint16_t port;
    IpAddr::V6Bytes addr;
};

/// The order of a list's records carries no meaning.
using Endpoints = std::set<Endpoint>;

std::string to_string(const Endpoint& endpoint);
std::string to_string(const Endpoints& endpoints);

/// Skips records with port 0, and a partial record at the end.
Endpoints endpoints_from_bytes(ByteView records);

Bytes endpoints_to_bytes(const Endpoints& endpoints);

/// Prints as the endpoints in the records, and decodes them only if it is printed.
struct EndpointRecords {
    friend std::string to_string(EndpointRecords records) {
        return to_string(endpoints_from_bytes(records.bytes));
    }

    ByteView bytes;
};

}  // namespace kelmora
