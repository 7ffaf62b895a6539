#pragma once

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace kelmora::test {

/// The process's log sink for as long as it lives.
class LogCapture final : public LogSink {
public:
    LogCapture() { set_log_sink(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() override { set_log_sink(nullptr); }

    void write(LogRecord record) override {
        const std::scoped_lock lock(mutex_);
        records_.push_back(std::move(record));
    }

    std::vector<LogRecord> records() const {
        const std::scoped_lock lock(mutex_);
        return records_;
    }

    /// The number of events at `level` whose message contains `text`.
    std::size_t count(LogLevel level, std::string_view text) const {
        const std::scoped_lock lock(mutex_);
        return static_cast<std::size_t>(std::ranges::count_if(records_, [&](const auto& record) {
            return record.kind == LogRecord::Kind::Event && record.level == level &&
                   record.message.contains(text);
        }));
    }

    bool saw(LogLevel level, std::string_view text) const { return count(level, text) > 0; }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace kelmora::test
