#pragma once

#include <atomic>
#include <cstdint>

#include "base/bytes.h"
#include "base/futex.h"
#include "identity/public_key.h"

namespace kelmora {

struct ReceivedMessage {
    PublicKey sender;
    Bytes payload;
};

/// A bounded queue from any number of threads to one. Pushing takes no lock, so a host's thread
/// can hold up no reader, wherever it is stopped.
class MessageQueue {
public:
    explicit MessageQueue(std::size_t capacity) : capacity_(capacity) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    ~MessageQueue() { clear(); }

    /// False when the queue is full.
    [[nodiscard]] bool try_push(ReceivedMessage message);

    /// Says that nothing more will be pushed.
    void close();

    std::size_t size() const { return size_.load(); }

    // The rest is for one thread at a time.

    /// Waits for the oldest message. Null when there is none and the queue is closed.
    const ReceivedMessage* wait_front();
    void pop_front();
    void clear();

private:
    struct Link {
        ReceivedMessage message;
        Link* next = nullptr;
    };

    bool has_front();
    void wake_consumer();

    const std::size_t capacity_;
    std::atomic<std::size_t> size_{0};
    std::atomic<Link*> pushed_{nullptr};  // Newest first.
    std::atomic<bool> closed_{false};
    futex::Word consumer_asleep_{0};
    Link* front_ = nullptr;  // Taken from `pushed_` all at once, and oldest first.
};

}  // namespace kelmora
