#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "runtime/task.h"

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace kelmora {

using Deadline = std::chrono::steady_clock::time_point;

/// Carries values from any thread to the one task that owns it.
template <class T>
class Mailbox {
    // Touched only on the owner's worker.
    struct State {
        explicit State(const Executor& executor) : alarm(executor) {}

        asio::steady_timer alarm;
        std::deque<T> values;
    };

public:
    /// May outlive the mailbox, and what it sends then is dropped.
    class Sender {
    public:
        void send(T value) const {
            asio::post(executor_, [weak = state_, value = std::move(value)]() mutable {
                if (const auto state = weak.lock()) {
                    state->values.push_back(std::move(value));
                    state->alarm.cancel();
                }
            });
        }

        bool abandoned() const { return state_.expired(); }

    private:
        friend Mailbox;
        explicit Sender(const std::shared_ptr<State>& state)
            : executor_(state->alarm.get_executor()), state_(state) {}

        Executor executor_;
        std::weak_ptr<State> state_;
    };

    /// `executor` is that of the task that will receive.
    explicit Mailbox(const Executor& executor) : state_(std::make_shared<State>(executor)) {}

    Sender sender() const { return Sender(state_); }

    /// None if the deadline comes first.
    Task<std::optional<T>> receive_until(Deadline deadline) {
        if (state_->values.empty()) {
            asio::error_code woken;
            state_->alarm.expires_at(deadline);
            co_await state_->alarm.async_wait(asio::redirect_error(asio::use_awaitable, woken));
        }
        if (state_->values.empty()) co_return std::nullopt;
        std::optional<T> value(std::move(state_->values.front()));
        state_->values.pop_front();
        co_return value;
    }

    Task<T> receive() {
        for (;;) {
            std::optional<T> value = co_await receive_until(Deadline::max());
            if (value) co_return std::move(*value);
        }
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace kelmora
