#include "ffi/recv_buf.h"

#include <kelmora.h>

#include <algorithm>
#include <mutex>

#include "ffi/standard_error.h"

namespace kelmora {

void SendingSide::deliver(const PublicKey& sender, Bytes payload) {
    if (channel_->receiver_gone) {
        try_write_stderr("Received APP dropped: channel closed\n");
    } else if (!channel_->queue.try_push({sender, std::move(payload)})) {
        try_write_stderr("Received APP dropped: no available capacity\n");
    }
}

ReceivingSide::~ReceivingSide() {
    channel_->receiver_gone = true;
    channel_->queue.clear();
}

std::int32_t ReceivingSide::recv(std::uint8_t* out_sender, std::uint8_t* out_payload,
                                 std::size_t out_capacity) {
    const std::scoped_lock lock(receiver_lock_);
    const ReceivedMessage* message = channel_->queue.wait_front();
    if (message == nullptr) return KELMORA_ERR_RECV_BUF_CLOSED;
    const std::size_t length = message->payload.size();
    if (length > out_capacity) return KELMORA_ERR_BUFFER_TOO_SMALL;

    std::copy_n(message->payload.data(), length, out_payload);
    std::ranges::copy(message->sender.bytes, out_sender);
    channel_->queue.pop_front();
    return static_cast<std::int32_t>(length);
}

std::int32_t ReceivingSide::len() {
    const std::scoped_lock lock(receiver_lock_);
    return static_cast<std::int32_t>(std::min<std::size_t>(channel_->queue.size(), INT32_MAX));
}

}  // namespace kelmora
