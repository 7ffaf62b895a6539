#pragma once

#include <cstddef>

/// Needs allocations.cpp among the executable's own sources. That file steps in front of malloc,
/// so it is no part of the support library.
namespace kelmora::test {

/// A count that grows with each block that the calling thread takes from the heap, in C or C++.
std::size_t allocation_count();

template <class Action>
std::size_t allocations_in(Action action) {
    const std::size_t before = allocation_count();
    action();
    return allocation_count() - before;
}

}  // namespace kelmora::test
