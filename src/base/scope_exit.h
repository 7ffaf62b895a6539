#pragma once

#include <utility>

namespace kelmora {

/// Runs an action however its scope is left, also when a suspended coroutine is destroyed.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

}  // namespace kelmora
