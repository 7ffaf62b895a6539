#include "net/tcp_stream.h"

#include <netinet/tcp.h>

#include "base/error.h"
#include "net/resolver.h"
#include "runtime/readiness.h"

namespace kelmora {
namespace {

Task<OsResult<UniqueFd>> connect_to(SocketAddr addr) {
    UniqueFd fd(::socket(addr.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) co_return os_failure();

    // Asking again tells how it went, and also sees through a wake-up that came too early.
    const NativeAddr native(addr);
    while (::connect(fd.get(), native.get(), native.size()) != 0 && errno != EISCONN) {
        if (errno != EINPROGRESS && errno != EALREADY) co_return os_failure();
        if (auto ready = co_await writable(fd.get()); !ready) co_return propagate(ready);
    }
    co_return fd;
}

}  // namespace

Task<std::expected<TcpStream, std::string>> TcpStream::connect(BlockingPool& pool,
                                                               std::string host_and_port) {
    auto answer = co_await lookup_host(pool, std::move(host_and_port), Deadline::max());
    Lookup& addrs = answer.value();
    if (!addrs) co_return propagate(addrs);

    std::string error = "could not resolve to any address";
    for (const SocketAddr& addr : *addrs) {
        auto fd = co_await connect_to(addr);
        if (fd) co_return TcpStream(std::move(*fd));
        error = to_string(fd.error());
    }
    co_return std::unexpected(std::move(error));
}

OsResult<void> TcpStream::set_nodelay() const {
    const int on = 1;
    if (::setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return os_failure();
    return {};
}

OsResult<std::size_t> TcpStream::read_some(MutableBytes buffer) const {
    const ssize_t count =
        retry_interrupted([&] { return ::recv(fd(), buffer.data(), buffer.size(), 0); });
    if (count < 0) return os_failure();
    return static_cast<std::size_t>(count);
}

OsResult<std::size_t> TcpStream::write_some(ByteView bytes) const {
    const ssize_t count =
        retry_interrupted([&] { return ::send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL); });
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EAGAIN) return 0;
    return os_failure();
}

void TcpStream::shutdown() const {
    ::shutdown(fd(), SHUT_RDWR);
}

}  // namespace kelmora
