#include "runtime/cancellation.h"

#include <new>
#include <utility>

namespace kelmora {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken CancellationToken::child() const {
    CancellationToken child;
    State* state = child.state_.get();
    state->to_parent = std::make_unique<Subscription>(*this, [state] { state->cancel(); });
    return child;
}

void CancellationToken::State::cancel() noexcept {
    const std::scoped_lock lock(mutex);
    if (cancelled.exchange(true, std::memory_order_acq_rel)) return;
    for (const auto& callback : callbacks) {
        try {
            callback();
        } catch (const std::bad_alloc&) {
            // This waiter sees the flag when it next wakes, or goes with its runtime.
            continue;
        }
    }
}

CancellationToken::Subscription::Subscription(const CancellationToken& token,
                                              std::function<void()> callback)
    : state_(token.state_) {
    const std::scoped_lock lock(state_->mutex);
    if (token.cancelled()) callback();
    position_ = state_->callbacks.insert(state_->callbacks.end(), std::move(callback));
}

CancellationToken::Subscription::~Subscription() {
    const std::scoped_lock lock(state_->mutex);
    state_->callbacks.erase(position_);
}

}  // namespace kelmora
