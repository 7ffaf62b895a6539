#include "lab/network.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>

#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

namespace kelmora::test {
namespace {

void check(bool succeeded, const char* what) {
    if (!succeeded) throw std::system_error(errno, std::system_category(), what);
}

void write_file(const char* path, std::string_view text) {
    const UniqueFd file(::open(path, O_WRONLY | O_CLOEXEC));
    check(file && ::write(file.get(), text.data(), text.size()) >= 0, path);
}

void enable_forwarding() {
    write_file("/proc/sys/net/ipv4/ip_forward", "1");
}

/// Root in a user namespace of our own is root enough for the network namespaces made in it.
void become_root() {
    const std::string mapping = fmt::format("0 {} 1", ::geteuid());
    check(::unshare(CLONE_NEWUSER) == 0, "unshare(CLONE_NEWUSER)");
    write_file("/proc/self/uid_map", mapping);
}

void unshare_network() {
    check(::unshare(CLONE_NEWNET) == 0, "unshare(CLONE_NEWNET)");
}

std::string run(std::string_view program, std::string_view input) {
    const std::string script =
        fmt::format("PATH=$PATH:/usr/sbin:/sbin; {} 2>&1 <<'END'\n{}\nEND", program, input);
    std::FILE* child = ::popen(script.c_str(), "re");
    check(child != nullptr, "popen");
    std::string output;
    for (int c = std::fgetc(child); c != EOF; c = std::fgetc(child)) output += static_cast<char>(c);
    if (::pclose(child) != 0) throw std::runtime_error(fmt::format("{}\n{}", script, output));
    return output;
}

}  // namespace

std::expected<void, std::string> leave_the_machines_network() try {
    if (::unshare(CLONE_NEWNET) != 0) {
        become_root();
        unshare_network();
    }
    enable_forwarding();  // A container may allow namespaces, and still not this.
    return {};
} catch (const std::system_error& error) {
    return std::unexpected(error.what());
}

Namespace::Namespace() : handle_(current()) {
    handle_ = inside([] {
        unshare_network();
        return current();
    });
    ip("link set lo up");
}

/// Children inherit the descriptor, which is what `path` counts on.
UniqueFd Namespace::current() {
    UniqueFd handle(::open("/proc/thread-self/ns/net", O_RDONLY));
    check(handle.get() >= 0, "/proc/thread-self/ns/net");
    return handle;
}

void Namespace::enter(const UniqueFd& handle) {
    check(::setns(handle.get(), CLONE_NEWNET) == 0, "setns");
}

std::string Namespace::path() const {
    return fmt::format("/proc/self/fd/{}", handle_.get());
}

std::string Namespace::ip(std::string_view commands) const {
    return inside([&] { return run("ip -batch -", commands); });
}

std::string Namespace::nft(std::string_view commands) const {
    return inside([&] { return run("nft -f -", commands); });
}

Internet::Internet() {
    inside(enable_forwarding);
    ip(fmt::format("address add {}/32 dev lo\nroute add blackhole default", kServer));
}

Tally::Tally(const Namespace& router, std::string_view match, std::string_view verdict)
    : router_(router) {
    static int made = 0;
    table_ = fmt::format("tally{}", ++made);
    router_.nft(fmt::format(R"(
        add table {0}
        add chain {0} passing {{ type filter hook forward priority filter - 1; }}
        add rule {0} passing {1} counter {2})",
                            table_, match, verdict));
}

std::uint64_t Tally::packets() const {
    constexpr std::string_view kLabel = "counter packets ";
    const std::string listing = router_.nft("list table " + table_);
    return std::stoull(listing.substr(listing.find(kLabel)).substr(kLabel.size()));
}

std::string_view name_of(SiteKind kind) {
    constexpr std::array kNames{"Open", "FullCone", "PortRestricted", "Symmetric", "UdpBlocked"};
    return kNames.at(std::to_underlying(kind));
}

Site::Site(const Internet& internet, int number, SiteKind kind)
    : lan_(kind == SiteKind::Open ? fmt::format("10.{}.1", number)
                                  : fmt::format("192.168.{}", number)) {
    internet.ip(fmt::format(R"(
        link add site{0} up type veth peer name wan netns {1}
        address add 10.{0}.0.1/24 dev site{0}
        route add 10.{0}.1.0/24 via 10.{0}.0.2)",
                            number, router_.path()));
    router_.nft(rules(kind));
    router_.inside(enable_forwarding);
    router_.ip(fmt::format(R"(
        link set wan up
        address add 10.{0}.0.2/24 dev wan
        route add default via 10.{0}.0.1
        link add lan up type veth peer name eth0 netns {1}
        address add {2}/24 dev lan)",
                           number, host_.path(), address(1)));
    host_.ip("link set eth0 up");
    add_address(kFirstHost);
}

std::string Site::rules(SiteKind kind) const {
    // A probe that the router itself took in would leave a connection behind. That would hold the
    // very port that the host is about to punch from.
    std::string chains = R"(
        add table site
        add chain site unsolicited { type filter hook input priority filter; policy drop; }
        add chain site inbound { type nat hook prerouting priority dstnat; }
        add chain site outbound { type nat hook postrouting priority srcnat; }
        add chain site passing { type filter hook forward priority filter; }
    )";
    std::string nat = chains + "add rule site outbound oifname wan masquerade";
    switch (kind) {
        case SiteKind::Open: return chains;
        case SiteKind::FullCone:
            return nat + "; add rule site inbound iifname wan dnat to " + address(kFirstHost);
        case SiteKind::PortRestricted: return nat;
        case SiteKind::Symmetric: return nat + " fully-random";
        case SiteKind::UdpBlocked: return nat + "; add rule site passing ip protocol udp drop";
    }
    std::unreachable();
}

std::string Site::address(int host_number) const {
    return fmt::format("{}.{}", lan_, host_number);
}

void Site::add_address(int host_number, std::string_view label) const {
    host_.ip(fmt::format("address add {}/24 dev eth0 label {}\nroute add default via {}",
                         address(host_number), label, address(1)));
}

void Site::remove_addresses() const {
    host_.ip("address flush dev eth0");
}

}  // namespace kelmora::test
