#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace kelmora {

/// A signal that fires once and for good. Copies share it, and any thread may use them.
class CancellationToken {
    struct State;
    using Callbacks = std::list<std::function<void()>>;

public:
    /// Runs a callback on the thread that cancels, or at once if that has happened. After the
    /// destructor it is not running and never will. It must be brief and leave its token alone.
    class Subscription {
    public:
        Subscription(const CancellationToken& token, std::function<void()> callback);
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        std::shared_ptr<State> state_;
        Callbacks::iterator position_;
    };

    /// A new root.
    CancellationToken();

    /// A token that is cancelled with this one, and can also be cancelled alone.
    CancellationToken child() const;

    void cancel() const noexcept { state_->cancel(); }
    bool cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

private:
    struct State {
        void cancel() noexcept;

        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        Callbacks callbacks;
        std::unique_ptr<Subscription> to_parent;  // Last, so that it is the first to go.
    };

    std::shared_ptr<State> state_;
};

}  // namespace kelmora
