/*
 * Lists the kernel's IPv4 addresses over a netlink socket and puts device names in place of
 * labels. Each address message is rebuilt in the form that getifaddrs gives, found in the caller's
 * list by label and address together, and its device index is then turned into a name. A failure
 * can leave the list partly replaced.
 */
#include "net/address_labels.h"

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "base/unique_fd.h"
#include "base/utf8.h"

namespace kelmora {
namespace {

/// The kernel fills no datagram of a listing beyond this, unless it is offered more room.
constexpr std::size_t kDatagramSize = 8192;

struct Request {
    // The dump flag asks for the whole table, and AF_INET in the body limits it to IPv4.
    nlmsghdr header{sizeof(Request), RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, 0, 0};
    ifaddrmsg body{AF_INET, 0, 0, 0, 0};
};

/// The address as `getifaddrs` lists it.
LocalAddr labelled_addr(const nlmsghdr* message) {
    LocalAddr addr;
    // Signed, because RTA_NEXT subtracts the padded length and may take the count below zero,
    // which RTA_OK must see as the end.
    auto left = static_cast<std::int64_t>(IFA_PAYLOAD(message));
    for (const rtattr* at = IFA_RTA(NLMSG_DATA(message)); RTA_OK(at, left);
         at = RTA_NEXT(at, left)) {
        if (at->rta_type == IFA_LABEL) {
            addr.interface = to_valid_utf8(static_cast<const char*>(RTA_DATA(at)));
        } else if (at->rta_type == IFA_LOCAL) {
            addr.ip = IpAddr::v4(*static_cast<const std::array<std::uint8_t, 4>*>(RTA_DATA(at)));
        }
    }
    return addr;
}

void replace_label(const UniqueFd& socket, const nlmsghdr* message, std::span<LocalAddr> addrs) {
    ifreq device{};
    device.ifr_ifindex = static_cast<int>(static_cast<ifaddrmsg*>(NLMSG_DATA(message))->ifa_index);
    // An address or a device that has just come or gone is for the next listing.
    const auto addr = std::ranges::find(addrs, labelled_addr(message));
    if (addr != addrs.end() && ::ioctl(socket.get(), SIOCGIFNAME, &device) == 0) {
        addr->interface = to_valid_utf8(device.ifr_name);
    }
}

}  // namespace

OsResult<void> replace_labels(std::span<LocalAddr> addrs) {
    const UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    const Request request;
    if (!socket || ::send(socket.get(), &request, sizeof request, 0) < 0) return os_failure();

    // A listing may span several datagrams with several messages in each, so only a done or an
    // error message, or a failed call, ends the loop.
    for (Bytes datagram(kDatagramSize);;) {
        const ssize_t size = retry_interrupted(
            [&] { return ::recv(socket.get(), datagram.data(), datagram.size(), 0); });
        if (size < 0) return os_failure();
        std::int64_t left = size;
        for (auto* at = reinterpret_cast<nlmsghdr*>(datagram.data()); NLMSG_OK(at, left);
             at = NLMSG_NEXT(at, left)) {
            if (at->nlmsg_type == NLMSG_DONE) return {};
            if (at->nlmsg_type == NLMSG_ERROR) {
                // Netlink carries the error as a negative errno.
                return os_failure(-static_cast<nlmsgerr*>(NLMSG_DATA(at))->error);
            }
            replace_label(socket, at, addrs);
        }
    }
}

}  // namespace kelmora
