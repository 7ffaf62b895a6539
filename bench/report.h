#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

namespace kelmora::bench {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Effort {
    int rounds;
    Seconds round;  ///< How long one measurement takes.
    Seconds idle;   ///< How long an idle node is watched.
};

/// Takes one measurement, in about the time given.
using Measure = std::function<double(Seconds)>;

/// Prints a Markdown table, a row at a time.
class Report {
public:
    explicit Report(const Effort& effort);

    const Effort& effort() const { return effort_; }

    /// Measures the two in turn, so that both see the same weather, and prints the median of each
    /// and the median of their ratios.
    void compare(std::string_view work, std::string_view unit, const Measure& ours,
                 const Measure& baseline, std::string_view target) const;

    static void figure(std::string_view work, double value, std::string_view unit,
                       std::string_view target);

private:
    Effort effort_;
};

double median(std::vector<double> values);

/// How often `step` can be called in a second.
template <class Step>
double rate_of(Seconds duration, Step step) {
    const auto start = Clock::now();
    for (int calls = 0;;) {
        for (int i = 0; i < 64; ++i, ++calls) step();
        if (const Seconds taken = Clock::now() - start; taken >= duration) {
            return calls / taken.count();
        }
    }
}

void bench_datagrams(const Report& report);
void bench_idling(const Report& report);
void bench_compute(const Report& report);
void bench_scaling(const Report& report);

}  // namespace kelmora::bench
