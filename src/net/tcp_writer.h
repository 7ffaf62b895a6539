#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "base/bytes.h"
#include "base/latch.h"
#include "base/os_error.h"
#include "net/tcp_stream.h"
#include "runtime/cancellation.h"
#include "runtime/worker.h"

namespace kelmora {

/// Why a frame was not written.
struct WriteError {
    friend std::string to_string(WriteError error) {
        return error.cause.code == EMSGSIZE ? "frame size too big" : to_string(error.cause);
    }

    /// Only this frame is lost, and the connection is as good as it was.
    bool backlog_full() const { return cause.code == EAGAIN; }

    OsError cause;
};

using WriteResult = std::expected<void, WriteError>;

/// The sending half of a connection, shared by tasks and by the host's threads. Frames go out
/// whole and in turn.
///
/// A writer goes straight to the socket. When that is full, its frame joins a backlog, which a
/// task on the connection's worker drains.
class TcpWriter : public std::enable_shared_from_this<TcpWriter> {
public:
    /// In frames: a HELLO and an ACK for each of 8192 peers.
    static constexpr std::size_t kMaxBacklog = std::size_t{2} * 8192;

    /// Cancelling `token` fails every write that waits or would have to.
    TcpWriter(Worker& worker, std::shared_ptr<const TcpStream> stream,
              const CancellationToken& token);

    /// The token of the connection that this writes to.
    const CancellationToken& token() const { return token_; }

    /// For a task. It never waits: a place in the backlog counts as success, and a full backlog
    /// refuses the frame.
    WriteResult write(ByteView packet);

    /// For a host's thread. It always gets a place, and succeeds only when the socket has taken
    /// its last byte.
    WriteResult blocking_write(ByteView packet);

    /// Lets go of the socket, and fails every write from now on. The connection's task must call
    /// this as it ends: a writer may outlive its runtime only closed.
    void close();

private:
    struct Waiter {
        WriteResult outcome;
        Latch finished;
    };

    struct Pending {
        Bytes frame;
        std::size_t written;
        Waiter* waiter;  ///< Null for a task's frame.
    };

    /// The outcome, or none if the frame has joined the backlog.
    std::optional<WriteResult> start(ByteView packet, Waiter* waiter);

    static Task<> drain(std::shared_ptr<TcpWriter> self, std::shared_ptr<const TcpStream> stream);

    // These need the mutex.
    void start_draining();
    void flush_backlog();
    void break_off(OsError cause);
    void finish_first(WriteResult result);

    Worker& worker_;
    const CancellationToken token_;

    std::mutex mutex_;  // Never held over a wait.
    std::shared_ptr<const TcpStream> stream_;
    OsError failure_;  // Once `stream_` is null.
    std::deque<Pending> backlog_;

    const CancellationToken::Subscription subscription_;
};

}  // namespace kelmora
