// Usage: kelmora_bench [--quick] [datagrams|compute|scaling|idling]...
// --quick shows that everything runs. Its figures mean little.

#include <algorithm>
#include <array>
#include <iostream>

#include "report.h"

// The try covers the whole body, so an unknown group and a benchmark that throws both end in a
// message on standard error and exit code 1.
int main(int argc, char** argv) try {
    using namespace kelmora::bench;
    using namespace std::chrono_literals;
    using Group = std::pair<std::string_view, void (*)(const Report&)>;
    // The groups run in this order, whatever the order of the arguments.
    constexpr std::array<Group, 4> kGroups{{{"datagrams", bench_datagrams},
                                            {"compute", bench_compute},
                                            {"scaling", bench_scaling},
                                            {"idling", bench_idling}}};

    std::vector<std::string_view> chosen(argv + 1, argv + argc);
    // erase() gives the number of elements removed, so the option may stand anywhere among the
    // names and may be repeated.
    const bool quick = std::erase(chosen, "--quick") != 0;
    // All names are checked before anything is measured, so a mistyped last one does not cost the
    // run of those before it.
    for (const std::string_view name : chosen) {
        if (std::ranges::count(kGroups, name, &Group::first) == 0) {
            throw std::invalid_argument("no such group: " + std::string(name));
        }
    }

    // With 11 rounds of 250 ms for each side, one comparison takes about 5.5 seconds.
    const Report report(quick ? Effort{1, 50ms, 200ms} : Effort{11, 250ms, 15s});
    for (const auto& [name, run] : kGroups) {
        // No names at all means every group, and a name given twice still runs its group once.
        if (chosen.empty() || std::ranges::count(chosen, name) != 0) run(report);
    }
    return 0;
} catch (const std::exception& error) {
    std::cerr << "kelmora_bench: " << error.what() << '\n';
    return 1;
}
