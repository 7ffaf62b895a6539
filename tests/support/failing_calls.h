#pragma once

#include <atomic>

/// Needs failing_calls.cpp among the executable's own sources, and the linker's --wrap for each.
namespace kelmora::test {

/// While one of these is not 0, the library's calls of that name fail with it as their `errno`.
inline std::atomic<int> getifaddrs_error = 0;
inline std::atomic<int> epoll_ctl_error = 0;

}  // namespace kelmora::test
