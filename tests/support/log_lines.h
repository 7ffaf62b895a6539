#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"

namespace kelmora::test {

/// Each record as "LEVEL target: message name=value ...", with "open" or "close" before the name
/// of a span.
inline std::vector<std::string> log_lines(const LogCapture& log) {
    constexpr std::array kLevels{"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
    constexpr std::array kKinds{"", " open", " close"};
    std::vector<std::string> lines;
    for (const LogRecord& record : log.records()) {
        std::string line = fmt::format("{} {}:{}", kLevels.at(std::to_underlying(record.level)),
                                       record.target, kKinds.at(std::to_underlying(record.kind)));
        if (!record.message.empty()) line += " " + record.message;
        for (const auto& [name, value] : record.fields) line += fmt::format(" {}={}", name, value);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kelmora::test
