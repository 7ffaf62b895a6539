#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/format.h"

namespace kelmora {

/// An IPv4 or an IPv6 address. An IPv4 address and its IPv4-mapped form are different addresses.
class IpAddr {
public:
    using V6Bytes = std::array<std::uint8_t, 16>;

    IpAddr() = default;
    static IpAddr v4(std::span<const std::uint8_t, 4> bytes);
    static IpAddr v6(const V6Bytes& bytes) { return {bytes, false}; }

    /// IPv4 for bytes in ::ffff:0:0/96, otherwise IPv6.
    static IpAddr unmapped(const V6Bytes& bytes);

    /// A literal only: no host name, port, brackets or zone.
    static std::optional<IpAddr> parse(std::string_view text);

    bool is_v4() const { return is_v4_; }

    /// 4 or 16 bytes, in network order.
    ByteView bytes() const { return ByteView(mapped_).last(is_v4_ ? 4 : 16); }

    /// 16 bytes, an IPv4 address as ::ffff:a.b.c.d.
    const V6Bytes& mapped() const { return mapped_; }

    friend auto operator<=>(const IpAddr&, const IpAddr&) = default;

private:
    IpAddr(const V6Bytes& mapped, bool is_v4) : mapped_(mapped), is_v4_(is_v4) {}

    V6Bytes mapped_{};
    bool is_v4_ = false;
};

std::string to_string(const IpAddr& addr);

}  // namespace kelmora
