#include "ffi/message_queue.h"

#include <memory>
#include <utility>

namespace kelmora {

bool MessageQueue::try_push(ReceivedMessage message) {
    auto owned = std::make_unique<Link>(Link{std::move(message)});
    std::size_t size = size_.load();
    do {
        if (size == capacity_) return false;
    } while (!size_.compare_exchange_weak(size, size + 1));

    Link* link = owned.release();
    link->next = pushed_.load();
    while (!pushed_.compare_exchange_weak(link->next, link)) {
    }
    wake_consumer();
    return true;
}

void MessageQueue::close() {
    closed_ = true;
    wake_consumer();
}

void MessageQueue::wake_consumer() {
    if (consumer_asleep_ != 0 && consumer_asleep_.exchange(0) != 0) futex::wake(consumer_asleep_);
}

const ReceivedMessage* MessageQueue::wait_front() {
    for (;;) {
        const bool was_closed = closed_;
        if (has_front()) return &front_->message;
        if (was_closed) return nullptr;

        // Said before the last look, so that a push either is seen or sees this.
        consumer_asleep_ = 1;
        if (pushed_ == nullptr && !closed_) futex::wait(consumer_asleep_, 1);
        consumer_asleep_ = 0;
    }
}

bool MessageQueue::has_front() {
    if (front_ != nullptr) return true;
    for (Link* link = pushed_.exchange(nullptr); link != nullptr;) {
        Link* older = std::exchange(link->next, front_);
        front_ = std::exchange(link, older);
    }
    return front_ != nullptr;
}

void MessageQueue::pop_front() {
    delete std::exchange(front_, front_->next);
    --size_;
}

void MessageQueue::clear() {
    while (has_front()) pop_front();
}

}  // namespace kelmora
