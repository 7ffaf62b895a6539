/*
 * Frames packets for a byte stream and cuts a received stream back into packets. The decoder keeps
 * its unread bytes between begin_ and end_ in one buffer of fixed size.
 */
#include "net/frame.h"

#include <limits>

namespace kelmora {
namespace {

using Length = std::uint16_t;
constexpr std::size_t kMaxLength = std::numeric_limits<Length>::max();

}  // namespace

std::optional<Bytes> encode_frame(ByteView packet) {
    if (packet.size() > kMaxLength) return std::nullopt;
    Bytes frame(sizeof(Length) + packet.size());
    const auto body = std::ranges::copy(to_be(static_cast<Length>(packet.size())), frame.begin());
    std::ranges::copy(packet, body.out);
    return frame;
}

// The largest frame takes 2 + 65535 = 65537 bytes, so an unfinished one always leaves room once it
// is moved to the front.
FrameDecoder::FrameDecoder() : buffer_(sizeof(Length) + kMaxLength) {}

MutableBytes FrameDecoder::space() {
    if (begin_ != 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    return MutableBytes(buffer_).subspan(end_);
}

std::optional<MutableBytes> FrameDecoder::next() {
    const MutableBytes unread = MutableBytes(buffer_).subspan(begin_, end_ - begin_);
    if (unread.size() < sizeof(Length)) return std::nullopt;
    const std::size_t length = load_be<Length>(unread.first<sizeof(Length)>());
    if (unread.size() < sizeof(Length) + length) return std::nullopt;
    // Only the offset moves; the bytes stay in place, and the returned view holds until space()
    // shifts them.
    begin_ += sizeof(Length) + length;
    return unread.subspan(sizeof(Length), length);
}

}  // namespace kelmora
