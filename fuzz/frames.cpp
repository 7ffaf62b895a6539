// However a stream is cut into reads, the decoder finds the frames that are in it.

#include <fuzzer/FuzzedDataProvider.h>

#include <random>

#include "net/frame.h"
#include "require.h"

namespace kelmora::fuzz {
namespace {

// Builds a byte stream from the fuzzer input, feeds it to a FrameDecoder in pieces of varying
// size, and aborts when the decoder disagrees with a plain parse of the same bytes. The input
// chooses the stream first, and the cuts with what is left. After each piece both sides are
// drained and compared.
constexpr std::size_t kMaxFiller = 0x10000;
constexpr std::size_t kLongStream = 4 * kMaxFiller;

// The default seed gives the same bytes in every run, so a failing input replays. The size must
// not exceed kMaxFiller.
ByteView filler(std::size_t size) {
    static const Bytes noise = [] {
        Bytes bytes(kMaxFiller);
        std::ranges::generate(bytes, std::independent_bits_engine<std::mt19937, 8, unsigned>());
        return bytes;
    }();
    return ByteView(noise).first(size);
}

/// The input's own bytes, and filler, so that a short input can fill the decoder several times.
Bytes make_stream(FuzzedDataProvider& input) {
    Bytes stream;
    // An exhausted input ends this too, as ConsumeBool then gives false.
    while (stream.size() < kLongStream && input.ConsumeBool()) {
        const Bytes own = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>());
        stream.insert(stream.end(), own.begin(), own.end());
        if (!input.ConsumeBool()) continue;
        const ByteView more = filler(input.ConsumeIntegralInRange<std::size_t>(0, kMaxFiller));
        stream.insert(stream.end(), more.begin(), more.end());
    }
    return stream;
}

/// The oracle: takes the first whole frame off `unread`.
std::optional<ByteView> take_frame(ByteView& unread) {
    if (unread.size() < 2) return std::nullopt;
    // The big-endian length leaves out its own two bytes: 01 02 gives 2 + 256 + 2 = 260, and 00 00
    // is a whole frame.
    const std::size_t end = 2 + unread[0] * 256U + unread[1];
    if (unread.size() < end) return std::nullopt;
    const ByteView frame = unread.first(end);
    unread = unread.subspan(end);
    return frame;
}

void take_and_compare(FrameDecoder& decoder, ByteView& unread) {
    while (const auto expected = take_frame(unread)) {
        const auto packet = decoder.next();
        require(packet.has_value(), "a frame comes out as soon as it is whole");
        require(encode_frame(*packet) == Bytes(expected->begin(), expected->end()),
                "a frame comes out as it went in");
    }
    require(!decoder.next(), "no frame comes out before it is whole");
    require(decoder.has_remainder() == !unread.empty(), "an unfinished frame is noticed");
}

void run(FuzzedDataProvider input) {
    const Bytes stream = make_stream(input);
    FrameDecoder decoder;
    ByteView unread = ByteView(stream).first(0);

    for (ByteView unsent = stream; !unsent.empty();) {
        const MutableBytes space = decoder.space();
        require(!space.empty(), "there is room to read into");
        const std::size_t most = std::min(space.size(), unsent.size());
        // At least 1, so that the loop advances. An exhausted input would yield 1 each time, so
        // the rest goes in as large pieces instead.
        const std::size_t count = input.remaining_bytes() != 0
                                      ? input.ConsumeIntegralInRange<std::size_t>(1, most)
                                      : most;

        std::memcpy(space.data(), unsent.data(), count);
        decoder.commit(count);
        unsent = unsent.subspan(count);
        // Grows at the tail while take_frame trims the front, so an unfinished frame carries over.
        unread = {unread.data(), unread.size() + count};
        take_and_compare(decoder, unread);
    }
}

}  // namespace
}  // namespace kelmora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelmora::fuzz::run({data, size});
    return 0;
}
