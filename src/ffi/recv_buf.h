#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/fair_mutex.h"
#include "ffi/message_queue.h"
#include "node/message_sink.h"

/// The two sides of a receive buffer. Each is one object that its handles share, and tells the
/// other when it goes.
namespace kelmora {

struct RecvChannel {
    explicit RecvChannel(std::size_t capacity) : queue(capacity) {}

    MessageQueue queue;
    std::atomic<bool> receiver_gone{false};
};

class SendingSide final : public MessageSink {
public:
    explicit SendingSide(std::shared_ptr<RecvChannel> channel) : channel_(std::move(channel)) {}
    SendingSide(const SendingSide&) = delete;
    SendingSide& operator=(const SendingSide&) = delete;
    ~SendingSide() override { channel_->queue.close(); }

    void deliver(const PublicKey& sender, Bytes payload) override;

private:
    std::shared_ptr<RecvChannel> channel_;
};

class ReceivingSide {
public:
    explicit ReceivingSide(std::shared_ptr<RecvChannel> channel) : channel_(std::move(channel)) {}
    ReceivingSide(const ReceivingSide&) = delete;
    ReceivingSide& operator=(const ReceivingSide&) = delete;
    ~ReceivingSide();

    /// As `kelmora_recv_buf_recv`.
    std::int32_t recv(std::uint8_t* out_sender, std::uint8_t* out_payload,
                      std::size_t out_capacity);

    /// As `kelmora_recv_buf_len`.
    std::int32_t len();

private:
    std::shared_ptr<RecvChannel> channel_;
    FairMutex receiver_lock_;
};

}  // namespace kelmora
