#include "net/udp_socket.h"

#include "base/error.h"
#include "base/log.h"
#include "runtime/readiness.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::udp"};

bool would_block(const OsResult<void>& sent) {
    return !sent && sent.error().code == EAGAIN;
}

}  // namespace

OsResult<void> UdpSocket::try_send_to(ByteView datagram, const SocketAddr& dst) const {
    const NativeAddr native(dst);
    const ssize_t sent = retry_interrupted([&] {
        return ::sendto(fd(), datagram.data(), datagram.size(), 0, native.get(), native.size());
    });
    if (sent < 0) return os_failure();
    return {};
}

Task<OsResult<void>> UdpSocket::send_to(ByteView datagram, SocketAddr dst) const {
    for (;;) {
        if (auto sent = try_send_to(datagram, dst); !would_block(sent)) co_return sent;
        if (auto ready = co_await writable(fd()); !ready) co_return ready;
    }
}

OsResult<void> UdpSocket::blocking_send_to(ByteView datagram, const SocketAddr& dst) const {
    for (;;) {
        if (auto sent = try_send_to(datagram, dst); !would_block(sent)) return sent;
        if (auto ready = block_until_writable(fd()); !ready) return ready;
    }
}

OsResult<UdpSocketPtr> bind_socket(const SocketAddr& addr, const std::string& interface) {
    UniqueFd fd(::socket(addr.family(), SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return os_failure();

    // Asked for any port with this set, the kernel may pick one that another such socket has,
    // and then deals the datagrams of both out between the two.
    const int share = addr.port != 0 ? 1 : 0;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &share, sizeof share) != 0) {
        return os_failure();
    }

    // The default holds fewer than a hundred full datagrams. The system may grant less than this.
    const int room = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);

    const NativeAddr native(addr);
    if (::bind(fd.get(), native.get(), native.size()) != 0) return os_failure();

    if (!interface.empty()) {
        logger.trace("Bind socket for {} to device {}", addr, interface);
        const auto size = static_cast<socklen_t>(interface.size());
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_BINDTODEVICE, interface.data(), size) != 0) {
            return os_failure();
        }
    }

    auto bound = SocketAddr::local_of(fd.get());
    if (!bound) return propagate(bound);
    return std::make_shared<const UdpSocket>(std::move(fd), *bound);
}

}  // namespace kelmora
