/*
 * Receives up to 32 datagrams with one recvmmsg call. The constructor ties each kernel header to
 * its own slice of one shared buffer and to its own source address; receive then describes what
 * arrived as views of those slices. The headers hold raw pointers into the vectors, which must
 * therefore never be resized.
 */
#include "net/datagram_batch.h"

#include <algorithm>

namespace kelmora {
namespace {

constexpr std::size_t kMaxDatagrams = 32;

// Datagrams of 1500 bytes would fit 43 times and get 32 slots, 9000 bytes get 7, and 65535 bytes
// get 1. The inner max avoids a division by zero.
std::size_t slots_for(std::size_t datagram_size) {
    const std::size_t fitting = kMaxPacketSize / std::max<std::size_t>(datagram_size, 1);
    return std::clamp<std::size_t>(fitting, 1, kMaxDatagrams);
}

}  // namespace

// The headers must be initialised first, since capacity() reads their count for the other members.
DatagramBatch::DatagramBatch(std::size_t datagram_size)
    : headers_(slots_for(datagram_size)),
      storage_(capacity() * datagram_size),
      slots_(capacity()),
      datagrams_(capacity()) {
    for (std::size_t i = 0; i < capacity(); ++i) {
        slots_[i].buffer = {storage_.data() + i * datagram_size, datagram_size};
        msghdr& header = headers_[i].msg_hdr;
        header.msg_name = slots_[i].src.get();
        header.msg_namelen = NativeAddr::kCapacity;
        header.msg_iov = &slots_[i].buffer;
        header.msg_iovlen = 1;
    }
}

OsResult<std::span<const Datagram>> DatagramBatch::receive(const UdpSocket& socket) {
    // MSG_TRUNC makes the length that of the datagram, even where the buffer took less.
    const int received = retry_interrupted([&] {
        return ::recvmmsg(socket.fd(), headers_.data(), static_cast<unsigned>(capacity()),
                          MSG_TRUNC, nullptr);
    });
    // EAGAIN means that nothing waits, which gives an empty span and no error.
    if (received < 0 && errno != EAGAIN) return os_failure();

    const auto filled =
        std::span(datagrams_).first(static_cast<std::size_t>(std::max(received, 0)));
    for (std::size_t i = 0; i < filled.size(); ++i) {
        const auto& [buffer, src] = slots_[i];
        const std::size_t length = headers_[i].msg_len;
        filled[i] = {
            .bytes = {static_cast<std::uint8_t*>(buffer.iov_base),
                      std::min(length, buffer.iov_len)},
            .length = length,
            .src = SocketAddr::from_native(src.get()).value_or(SocketAddr{}),
        };
        // The kernel has overwritten this with the length of the sender's address, 16 for IPv4;
        // left so, it would cut off a later IPv6 sender.
        headers_[i].msg_hdr.msg_namelen = NativeAddr::kCapacity;
    }
    return filled;
}

}  // namespace kelmora
