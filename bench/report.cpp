/*
 * Prints benchmark results to standard output as table rows. Constructing a Report writes the
 * heading, so that comes before the first row. A comparison runs the baseline and then ours in
 * each round, keeps both values and their quotient, and reduces each of the three lists to its
 * median for the row. A single figure skips the measuring and leaves the baseline and ratio cells
 * blank.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace kelmora::bench {
namespace {

// Flushes after each row, so that finished rows show during a long run even when the output goes
// to a pipe.
void print_row(std::string_view work, std::string_view ours, std::string_view baseline,
               std::string_view ratio, std::string_view target) {
    fmt::print("| {:<44} | {:>12} | {:>12} | {:>6} | {:<14} |\n", work, ours, baseline, ratio,
               target);
    (void)std::fflush(stdout);
}

std::string with_unit(double value, std::string_view unit) {
    // Three significant digits turn 12.345 into 12.3, but would write 1234 as 1.23e+03, so values
    // from 100 up are printed as whole numbers.
    return value >= 100 ? fmt::format("{:.0f} {}", value, unit)
                        : fmt::format("{:.3g} {}", value, unit);
}

}  // namespace

Report::Report(const Effort& effort) : effort_(effort) {
    print_row("work", "measured", "baseline", "ratio", "target");
    // Each width is that of the column in print_row() plus its two spaces, such as 44 + 2 = 46. A
    // colon at the right end aligns the column to the right.
    fmt::print("|{:-<46}|{:->14}|{:->14}|{:->8}|{:-<16}|\n", "", ":", ":", ":", "");
}

void Report::compare(std::string_view work, std::string_view unit, const Measure& ours,
                     const Measure& baseline, std::string_view target) const {
    std::vector<double> our_values;
    std::vector<double> baseline_values;
    std::vector<double> ratios;
    for (int round = 0; round < effort_.rounds; ++round) {
        baseline_values.push_back(baseline(effort_.round));
        our_values.push_back(ours(effort_.round));
        // The quotient is taken within a round, so the printed ratio need not be that of the two
        // printed medians. Ours at 20, 20, 90 against 10, 20, 30 prints 20 and 20, but 2.00x.
        ratios.push_back(our_values.back() / baseline_values.back());
    }
    print_row(work, with_unit(median(our_values), unit), with_unit(median(baseline_values), unit),
              fmt::format("{:.2f}x", median(ratios)), target);
}

void Report::figure(std::string_view work, double value, std::string_view unit,
                    std::string_view target) {
    print_row(work, with_unit(value, unit), "", "", target);
}

// Works on its own copy, because nth_element reorders the values. Of 11 values it gives the sixth
// smallest, of 4 the third, without averaging. There must be at least one value.
double median(std::vector<double> values) {
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::ranges::nth_element(values, middle);
    return *middle;
}

}  // namespace kelmora::bench
