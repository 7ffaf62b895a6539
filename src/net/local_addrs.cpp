/*
 * Lists the addresses of the machine's interfaces and picks those that other nodes might reach.
 * The raw list comes from getifaddrs, and replace_labels then puts device names over the IPv4
 * labels. That has to happen before any filtering, because is_usable judges an interface by how
 * its name starts. If either step fails, the caller gets the error and no partial list.
 */
#include "net/local_addrs.h"

#include <ifaddrs.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "base/utf8.h"
#include "net/address_labels.h"
#include "net/socket_addr.h"

namespace kelmora {
namespace {

/// Tunnels, container bridges and overlays, which may well be running over this very node.
constexpr std::array<std::string_view, 7> kVirtualInterfaces{"feth",    "utun",   "tun", "zt",
                                                             "kelmora", "docker", "br-"};

struct Prefix {
    IpAddr::V6Bytes bytes;
    std::size_t bits;

    // Compares the whole bytes first, then the leading bits of the next one. For fe80::/10 a
    // second byte of 0xBF gives 0x3F >> 6 = 0 and matches, while 0xC0 gives 0x40 >> 6 = 1 and does
    // not. A prefix of whole bytes reads no further byte.
    bool contains(ByteView addr) const {
        const std::size_t whole = bits / 8;
        if (!std::ranges::equal(addr.first(whole), std::span(bytes).first(whole))) return false;
        return bits % 8 == 0 || ((addr[whole] ^ bytes[whole]) >> (8 - bits % 8)) == 0;
    }
};

// The last entry fixes three bits and so covers first bytes from 224 to 255.
constexpr std::array<Prefix, 8> kUnusableV4{{
    {{0}, 8},              // this network
    {{127}, 8},            // loopback
    {{169, 254}, 16},      // link-local
    {{192, 0, 0}, 24},     // protocol assignments
    {{192, 0, 2}, 24},     // documentation
    {{198, 51, 100}, 24},  // documentation
    {{203, 0, 113}, 24},   // documentation
    {{224}, 3},            // multicast, reserved and broadcast
}};

// The 127 zero bits leave only the last bit free, which covers exactly :: and ::1.
constexpr std::array<Prefix, 5> kUnusableV6{{
    {{}, 127},                       // unspecified and loopback
    {{0x20, 0x01, 0x0D, 0xB8}, 32},  // documentation
    {{0xFC}, 7},                     // unique local
    {{0xFE, 0x80}, 10},              // link-local
    {{0xFF}, 8},                     // multicast
}};

}  // namespace

std::string to_string(const LocalAddr& addr) {
    return fmt::format("(\"{}\", {})", addr.interface, addr.ip);
}

OsResult<std::vector<LocalAddr>> interface_addrs() {
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) return os_failure();
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, ::freeifaddrs);

    std::vector<LocalAddr> addrs;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null pointer here, which from_native would read
        // through.
        if (entry->ifa_addr == nullptr) continue;
        if (const auto addr = SocketAddr::from_native(entry->ifa_addr)) {
            addrs.push_back({to_valid_utf8(entry->ifa_name), addr->ip});
        }
    }
    if (auto replaced = replace_labels(addrs); !replaced) return propagate(replaced);
    return addrs;
}

bool is_usable(const LocalAddr& addr) {
    const auto names_it = [&](std::string_view start) { return addr.interface.starts_with(start); };
    const auto holds_it = [&](const Prefix& prefix) { return prefix.contains(addr.ip.bytes()); };
    // Only the start counts: docker0 is refused, but br0 is not, as it lacks the dash. An empty
    // name matches nothing.
    if (std::ranges::any_of(kVirtualInterfaces, names_it)) return false;
    return addr.ip.is_v4() ? std::ranges::none_of(kUnusableV4, holds_it)
                           : std::ranges::none_of(kUnusableV6, holds_it);
}

OsResult<std::vector<LocalAddr>> my_addrs() {
    auto addrs = interface_addrs();
    if (addrs) std::erase_if(*addrs, [](const LocalAddr& addr) { return !is_usable(addr); });
    return addrs;
}

std::vector<IpAddr> ips_of(const std::vector<LocalAddr>& addrs) {
    std::vector<IpAddr> ips(addrs.size());
    std::ranges::transform(addrs, ips.begin(), &LocalAddr::ip);
    return ips;
}

}  // namespace kelmora
