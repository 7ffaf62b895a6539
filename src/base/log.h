#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"

namespace kelmora {

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error };

struct LogRecord {
    enum class Kind : std::uint8_t { Event, SpanOpened, SpanClosed };

    Kind kind;
    LogLevel level;
    std::string_view target;
    std::string message;  ///< Of a span, its name.
    std::vector<std::pair<std::string_view, std::string>> fields;
};

/// Is given one record at a time, on the thread that made it, and must not log.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogRecord record) = 0;
};

/// Installs the process's sink, or with null removes it. Once this returns, the sink that was
/// there before is not called again.
void set_log_sink(LogSink* sink);

/// A named value of an event or span. It goes after the arguments of the message.
template <class T>
struct Field {
    friend std::string to_string(const Field& field) { return fmt::format("{}", field.value); }

    std::string_view name;
    const T& value;
};

template <class T>
Field<T> field(std::string_view name, const T& value) {
    return {name, value};
}

namespace log_detail {

inline std::atomic<bool> has_sink{false};

inline bool enabled() {
    return has_sink.load(std::memory_order_relaxed);
}

template <class T>
void collect(LogRecord& /*record*/, const T& /*message_argument*/) {}

template <class T>
void collect(LogRecord& record, const Field<T>& field) {
    record.fields.emplace_back(field.name, to_string(field));
}

void write(LogRecord record);

template <class... Args>
[[gnu::cold, gnu::noinline]] void emit(LogRecord::Kind kind, LogLevel level,
                                       std::string_view target, fmt::string_view message,
                                       const Args&... args) noexcept {
    try {
        LogRecord record{kind, level, target, {}, {}};
        record.message = fmt::vformat(message, fmt::make_format_args(args...));
        (collect(record, args), ...);
        write(std::move(record));
    } catch (...) {  // NOLINT(bugprone-empty-catch): destructors log, and may lose only the line
    }
}

}  // namespace log_detail

/// Is open from its making to its end. It belongs to no thread, so it may cross a `co_await`.
class [[nodiscard]] Span {
public:
    template <class... Values>
    Span(LogLevel level, std::string_view target, std::string_view name,
         const Field<Values>&... fields)
        : level_(level), target_(target), name_(name), open_(log_detail::enabled()) {
        if (open_) log_detail::emit(LogRecord::Kind::SpanOpened, level, target, name, fields...);
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;
    ~Span() {
        if (open_) log_detail::emit(LogRecord::Kind::SpanClosed, level_, target_, name_);
    }

private:
    LogLevel level_;
    std::string_view target_;
    std::string_view name_;
    bool open_;
};

/// Logs under one target. With no sink, an event or a span is one relaxed load.
class Logger {
public:
    template <class... Args>
    using Message = fmt::format_string<const Args&...>;

    constexpr explicit Logger(std::string_view target) : target_(target) {}

    template <class... Args>
    void trace(Message<Args...> message, const Args&... args) const {
        event(LogLevel::Trace, message, args...);
    }
    template <class... Args>
    void debug(Message<Args...> message, const Args&... args) const {
        event(LogLevel::Debug, message, args...);
    }
    template <class... Args>
    void warn(Message<Args...> message, const Args&... args) const {
        event(LogLevel::Warn, message, args...);
    }
    template <class... Args>
    void error(Message<Args...> message, const Args&... args) const {
        event(LogLevel::Error, message, args...);
    }

    template <LogLevel Level = LogLevel::Info, class... Values>
    Span span(std::string_view name, const Field<Values>&... fields) const {
        return {Level, target_, name, fields...};
    }

private:
    template <class... Args>
    void event(LogLevel level, fmt::string_view message, const Args&... args) const {
        if (log_detail::enabled()) [[unlikely]] {
            log_detail::emit(LogRecord::Kind::Event, level, target_, message, args...);
        }
    }

    std::string_view target_;
};

}  // namespace kelmora
