#pragma once

#include <optional>

namespace kelmora {

/// Finds the candidate with the lowest cost. Among equals the first stays.
template <class Candidate, class Cost>
class Cheapest {
public:
    /// A candidate without a cost does not compete.
    void offer(const Candidate& candidate, const std::optional<Cost>& cost) {
        if (!cost || (winner_ && *cost >= lowest_)) return;
        winner_ = candidate;
        lowest_ = *cost;
    }

    const std::optional<Candidate>& winner() const { return winner_; }

private:
    std::optional<Candidate> winner_;
    Cost lowest_{};
};

}  // namespace kelmora
