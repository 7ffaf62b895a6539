#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

/// Sleeping on a word. `std::atomic::wait` spins and yields first, and cannot pick whom to wake.
namespace kelmora::futex {

using Word = std::atomic<std::uint32_t>;

/// Sleeps if the word holds `expected`. It may return for no reason.
inline void wait(Word& word, std::uint32_t expected, std::uint32_t mask = FUTEX_BITSET_MATCH_ANY) {
    ::syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, expected, nullptr, nullptr, mask);
}

/// Wakes the sleepers whose mask shares a bit with this one. It never blocks.
inline void wake(Word& word, std::uint32_t mask = FUTEX_BITSET_MATCH_ANY) {
    ::syscall(SYS_futex, &word, FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, mask);
}

}  // namespace kelmora::futex
