#pragma once

#include "base/futex.h"

namespace kelmora {

/// First come, first served. With `std::mutex`, a thread that locks in a loop and sleeps while it
/// holds the lock can keep every other thread out for ever.
class FairMutex {
public:
    void lock() {
        const std::uint32_t ticket = next_ticket_++;
        for (std::uint32_t turn = serving_; turn != ticket; turn = serving_) {
            futex::wait(serving_, turn, mask_of(ticket));
        }
    }

    void unlock() {
        const std::uint32_t turn = ++serving_;
        if (turn != next_ticket_) futex::wake(serving_, mask_of(turn));
    }

private:
    static std::uint32_t mask_of(std::uint32_t ticket) { return 1U << (ticket % 32); }

    std::atomic<std::uint32_t> next_ticket_{0};
    futex::Word serving_{0};
};

}  // namespace kelmora
