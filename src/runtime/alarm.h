#pragma once

#include <chrono>
#include <memory>

#include "runtime/worker.h"

namespace kelmora {

using Deadline = std::chrono::steady_clock::time_point;

/// A sleep that can be cut short. Once made, it is used only on its worker.
class Alarm {
public:
    explicit Alarm(Worker& worker);
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;
    ~Alarm();

    Task<> sleep_until(Deadline deadline);

    /// Wakes the task that sleeps, if one does.
    void ring();

private:
    struct Timer;

    std::unique_ptr<Timer> timer_;
};

}  // namespace kelmora
