#include "base/log.h"

#include <mutex>

namespace kelmora {
namespace {

std::mutex sink_mutex;
LogSink* installed_sink = nullptr;

}  // namespace

void set_log_sink(LogSink* sink) {
    const std::scoped_lock lock(sink_mutex);
    installed_sink = sink;
    log_detail::has_sink.store(sink != nullptr, std::memory_order_relaxed);
}

void log_detail::write(LogRecord record) {
    const std::scoped_lock lock(sink_mutex);
    if (installed_sink != nullptr) installed_sink->write(std::move(record));
}

}  // namespace kelmora
