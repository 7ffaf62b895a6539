#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <iterator>

#include "base/scope_exit.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier): theirs, and null without that sanitizer
extern "C" [[gnu::weak]] void __ubsan_handle_dynamic_type_cache_miss();

/// What the test's own process holds.
namespace kelmora::test {

inline std::ptrdiff_t count_entries(const char* directory) {
    return std::distance(std::filesystem::directory_iterator(directory), {});
}

/// A thread that has been joined can stay listed for a moment: wait for the count that you expect.
inline std::ptrdiff_t thread_count() {
    return count_entries("/proc/self/task");
}

inline std::ptrdiff_t descriptor_count() {
    return count_entries("/proc/self/fd");
}

/// Lowers one of the process's limits for as long as the result lives.
[[nodiscard]] inline auto limit(decltype(RLIMIT_NOFILE) resource, rlim_t value) {
    rlimit before{};
    ::getrlimit(resource, &before);
    const rlimit lowered{value, before.rlim_max};
    ::setrlimit(resource, &lowered);
    return ScopeExit([=] { ::setrlimit(resource, &before); });
}

/// UBSan takes every object for corrupt when it cannot open a pipe.
inline bool can_do_without_descriptors() {
    return __ubsan_handle_dynamic_type_cache_miss == nullptr;
}

}  // namespace kelmora::test
