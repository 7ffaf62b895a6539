#include "net/tcp_writer.h"

#include "net/frame.h"
#include "runtime/alarm.h"
#include "runtime/readiness.h"

namespace kelmora {
namespace {

WriteResult write_failure(OsError cause) {
    return std::unexpected(WriteError{cause});
}

}  // namespace

TcpWriter::TcpWriter(Worker& worker, std::shared_ptr<const TcpStream> stream,
                     const CancellationToken& token)
    : worker_(worker), token_(token), stream_(std::move(stream)), subscription_(token, [this] {
          const std::scoped_lock lock(mutex_);
          if (!backlog_.empty()) break_off({ECANCELED});
      }) {}

std::optional<WriteResult> TcpWriter::start(ByteView packet, Waiter* waiter) {
    std::optional<Bytes> frame = encode_frame(packet);
    if (!frame) return write_failure({EMSGSIZE});

    const std::scoped_lock lock(mutex_);
    if (!stream_) return write_failure(failure_);
    if (waiter == nullptr && backlog_.size() >= kMaxBacklog) return write_failure({EAGAIN});

    const bool first_in_line = backlog_.empty();
    const auto written = first_in_line ? stream_->write_some(*frame) : 0;
    if (written == frame->size()) return WriteResult();
    if (!written || token_.cancelled()) {
        break_off(written ? OsError{ECANCELED} : written.error());
        return write_failure(failure_);
    }

    try {
        backlog_.push_back({std::move(*frame), *written, waiter});
        if (first_in_line) start_draining();
    } catch (const std::bad_alloc&) {
        break_off({ENOMEM});  // Half a frame may be out, and nothing may follow that.
        return write_failure(failure_);
    }
    return std::nullopt;
}

WriteResult TcpWriter::write(ByteView packet) {
    return start(packet, nullptr).value_or(WriteResult());
}

WriteResult TcpWriter::blocking_write(ByteView packet) {
    Waiter waiter;
    if (const auto done = start(packet, &waiter)) return *done;
    waiter.finished.wait();
    return waiter.outcome;
}

void TcpWriter::close() {
    const std::scoped_lock lock(mutex_);
    break_off({EPIPE});
}

Task<> TcpWriter::drain(std::shared_ptr<TcpWriter> self, std::shared_ptr<const TcpStream> stream) {
    for (;;) {
        const auto waited = co_await writable(stream->fd());
        if (!waited) {
            // That takes a descriptor. A shortage of those is no fault of the link's.
            Alarm pause(Worker::current());
            co_await pause.sleep_until(std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(10));
        }
        const std::scoped_lock lock(self->mutex_);
        self->flush_backlog();
        if (self->backlog_.empty()) co_return;
    }
}

void TcpWriter::start_draining() {
    const auto on_end = [self = shared_from_this()](const std::exception_ptr& failure) {
        if (failure) self->close();
    };
    worker_.spawn(drain(shared_from_this(), stream_), on_end);
}

void TcpWriter::flush_backlog() {
    while (!backlog_.empty()) {
        Pending& next = backlog_.front();
        const auto count = stream_->write_some(ByteView(next.frame).subspan(next.written));
        if (!count) return break_off(count.error());
        next.written += *count;
        if (next.written < next.frame.size()) return;
        finish_first({});
    }
}

void TcpWriter::break_off(OsError cause) {
    if (!stream_) return;
    stream_->shutdown();
    stream_.reset();
    failure_ = cause;
    while (!backlog_.empty()) finish_first(write_failure(cause));
}

void TcpWriter::finish_first(WriteResult result) {
    if (Waiter* waiter = backlog_.front().waiter) {
        waiter->outcome = result;
        waiter->finished.open();
    }
    backlog_.pop_front();
}

}  // namespace kelmora
