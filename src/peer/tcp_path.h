#pragma once

#include <memory>

#include "base/atomic_cell.h"
#include "net/tcp_writer.h"
#include "peer/path.h"
#include "runtime/cancellation.h"

namespace kelmora {

/// Ends the connection that `token` belongs to, and wakes whoever waits to write to it.
void cancel_tcp_connection(const CancellationToken& token);

/// A super peer's TCP connection, from the decision to make it until its task has ended.
class TcpPath {
public:
    /// Null until the connection is made and its first HELLO is out.
    std::shared_ptr<TcpWriter> stream() const { return stream_.load(); }
    void set_stream(std::shared_ptr<TcpWriter> writer) { stream_.store(std::move(writer)); }

    void cancel() const { cancel_tcp_connection(token); }

    const CancellationToken token;  ///< A root: the node's own token does not reach it.
    PathCell path;

private:
    AtomicCell<TcpWriter> stream_;
};

/// Sends a packet as one frame, and never waits. A connection with no room drops it, as UDP would.
/// On any other failure it logs why, and ends this connection.
bool send_via_tcp(ByteView packet, TcpWriter& writer);

/// The same for a host's thread, which waits for room.
[[nodiscard]] bool blocking_send_via_tcp(ByteView packet, TcpWriter& writer);

}  // namespace kelmora
