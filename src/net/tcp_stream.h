#pragma once

#include <expected>
#include <string>

#include "base/bytes.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "net/socket_addr.h"
#include "runtime/blocking_pool.h"
#include "runtime/task.h"

namespace kelmora {

/// A connected, non-blocking socket.
class TcpStream {
public:
    /// Tries each address of "host:port" in turn, with no time limit but the system's. The error
    /// is the text of the last failure.
    static Task<std::expected<TcpStream, std::string>> connect(BlockingPool& pool,
                                                               std::string host_and_port);

    explicit TcpStream(UniqueFd fd) : fd_(std::move(fd)) {}

    int fd() const { return fd_.get(); }
    OsResult<SocketAddr> peer_addr() const { return SocketAddr::peer_of(fd()); }
    OsResult<void> set_nodelay() const;

    /// The count read: 0 at the end of the stream. Fails with EAGAIN when nothing waits.
    OsResult<std::size_t> read_some(MutableBytes buffer) const;

    /// The count written: 0 when the socket is full. Never raises SIGPIPE.
    OsResult<std::size_t> write_some(ByteView bytes) const;

    /// Ends both directions, which wakes whoever waits on the socket.
    void shutdown() const;

private:
    UniqueFd fd_;
};

}  // namespace kelmora
