#pragma once

#include <string>
#include <vector>

#include "base/ip_addr.h"
#include "base/os_error.h"

namespace kelmora {

struct LocalAddr {
    friend bool operator==(const LocalAddr&, const LocalAddr&) = default;

    std::string interface;  ///< The device's name. Empty for an address that was configured.
    IpAddr ip;
};

/// ("eth0", 10.0.0.2)
std::string to_string(const LocalAddr& addr);

/// Every address of every interface, read afresh, in the system's order.
OsResult<std::vector<LocalAddr>> interface_addrs();

/// Whether other nodes could be reached from the address.
bool is_usable(const LocalAddr& addr);

/// The usable ones of `interface_addrs`.
OsResult<std::vector<LocalAddr>> my_addrs();

std::vector<IpAddr> ips_of(const std::vector<LocalAddr>& addrs);

}  // namespace kelmora
