#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/ip_addr.h"
#include "identity/public_key.h"

/// Where a node offers to be reached.
namespace kelmora {

/// From 22528 to 65534. It is the same on every run, so a restarted node is where it was.
std::uint16_t default_udp_port(const PublicKey& key);

/// The endpoint records for a HELLO to a super peer.
Bytes my_endpoint_candidates(std::uint16_t udp_port, std::span<const IpAddr> local_ips);

}  // namespace kelmora
