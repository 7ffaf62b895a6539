#pragma once

#include <filesystem>
#include <iterator>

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

}  // namespace kelmora::test
