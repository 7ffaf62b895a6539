#include "base/ip_addr.h"

#include <arpa/inet.h>

namespace kelmora {
namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

}  // namespace

IpAddr IpAddr::v4(std::span<const std::uint8_t, 4> bytes) {
    V6Bytes mapped{};
    std::ranges::copy(bytes, std::ranges::copy(kMappedPrefix, mapped.begin()).out);
    return {mapped, true};
}

IpAddr IpAddr::unmapped(const V6Bytes& bytes) {
    return {bytes, std::ranges::equal(std::span(bytes).first<12>(), kMappedPrefix)};
}

std::optional<IpAddr> IpAddr::parse(std::string_view text) {
    if (text.contains('\0')) return std::nullopt;
    const std::string terminated(text);
    V6Bytes bytes{};
    if (::inet_pton(AF_INET, terminated.c_str(), bytes.data()) == 1) {
        return v4(std::span(bytes).first<4>());
    }
    if (::inet_pton(AF_INET6, terminated.c_str(), bytes.data()) == 1) return v6(bytes);
    return std::nullopt;
}

std::string to_string(const IpAddr& addr) {
    // `inet_ntop` ends these in a dotted quad, a form that is deprecated for all but mapped ones.
    const std::span bytes(addr.mapped());
    const auto high = load_be<std::uint16_t>(bytes.subspan<12, 2>());
    if (high != 0 && std::ranges::count(bytes.first<12>(), 0) == 12) {
        return fmt::format("::{:x}:{:x}", high, load_be<std::uint16_t>(bytes.last<2>()));
    }

    std::array<char, INET6_ADDRSTRLEN> text{};
    ::inet_ntop(addr.is_v4() ? AF_INET : AF_INET6, addr.bytes().data(), text.data(), text.size());
    return text.data();
}

}  // namespace kelmora
