#pragma once

#include <sys/socket.h>

#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/os_error.h"
#include "net/socket_addr.h"
#include "net/udp_socket.h"

namespace kelmora {

/// Neither a datagram nor a frame can be longer.
inline constexpr std::size_t kMaxPacketSize = 65535;

struct Datagram {
    bool truncated() const { return length > bytes.size(); }

    MutableBytes bytes;
    std::size_t length = 0;  ///< As it was sent.
    SocketAddr src;
};

/// Room to receive several datagrams with one system call: `kMaxPacketSize` bytes in all, at most.
class DatagramBatch {
public:
    explicit DatagramBatch(std::size_t datagram_size);
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    std::size_t capacity() const { return headers_.size(); }

    /// What waits on the socket, which may be nothing. It stays valid until the next call.
    OsResult<std::span<const Datagram>> receive(const UdpSocket& socket);

private:
    struct Slot {
        iovec buffer;
        NativeAddr src;
    };

    std::vector<mmsghdr> headers_;
    Bytes storage_;
    std::vector<Slot> slots_;
    std::vector<Datagram> datagrams_;
};

}  // namespace kelmora
