#pragma once

#include <memory>
#include <string>

#include "base/bytes.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "net/socket_addr.h"
#include "runtime/task.h"

namespace kelmora {

/// A bound, non-blocking socket. Any number of threads may send on it at once.
class UdpSocket {
public:
    UdpSocket(UniqueFd fd, const SocketAddr& local_addr)
        : fd_(std::move(fd)), local_addr_(local_addr) {}

    int fd() const { return fd_.get(); }
    const SocketAddr& local_addr() const { return local_addr_; }

    /// For a task: waits while the socket is full.
    Task<OsResult<void>> send_to(ByteView datagram, SocketAddr dst) const;

    /// For a host's thread: blocks while the socket is full.
    OsResult<void> blocking_send_to(ByteView datagram, const SocketAddr& dst) const;

private:
    OsResult<void> try_send_to(ByteView datagram, const SocketAddr& dst) const;

    UniqueFd fd_;
    SocketAddr local_addr_;
};

using UdpSocketPtr = std::shared_ptr<const UdpSocket>;

/// Several sockets may share a port other than 0. An empty `interface` ties it to none.
OsResult<UdpSocketPtr> bind_socket(const SocketAddr& addr, const std::string& interface);

}  // namespace kelmora
