#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace kelmora::fuzz {

/// Ends the run when a promise is broken, which makes libFuzzer keep the input.
inline void require(bool holds, const char* promise,
                    std::source_location where = std::source_location::current()) {
    if (holds) return;
    (void)std::fprintf(stderr, "%s:%u: broken: %s\n", where.file_name(), where.line(), promise);
    std::abort();
}

}  // namespace kelmora::fuzz
