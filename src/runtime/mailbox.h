#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "runtime/alarm.h"

namespace kelmora {

/// Carries values from any thread to the one task that owns it.
template <class T>
class Mailbox {
    // Touched only on the owner's worker.
    struct State {
        explicit State(Worker& owner) : worker(owner), alarm(owner) {}

        void put(T value) {
            values.push_back(std::move(value));
            alarm.ring();
        }

        Worker& worker;
        Alarm alarm;
        std::deque<T> values;
    };

public:
    /// May outlive the mailbox, though not the runtime. What it sends then is dropped.
    class Sender {
    public:
        void send(T value) const {
            auto deliver = [weak = state_, value = std::move(value)]() mutable {
                if (const auto state = weak.lock()) state->put(std::move(value));
            };
            // Posting takes memory, and the news may be that there is none.
            if (worker_->is_current()) return deliver();
            worker_->post(std::move(deliver));
        }

        bool abandoned() const { return state_.expired(); }

    private:
        friend Mailbox;
        explicit Sender(const std::shared_ptr<State>& state)
            : worker_(&state->worker), state_(state) {}

        Worker* worker_;
        std::weak_ptr<State> state_;
    };

    /// `worker` is that of the task that will receive.
    explicit Mailbox(Worker& worker) : state_(std::make_shared<State>(worker)) {}

    Sender sender() const { return Sender(state_); }

    /// None if the deadline comes first.
    Task<std::optional<T>> receive_until(Deadline deadline) {
        if (state_->values.empty()) {
            co_await state_->alarm.sleep_until(deadline);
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
