#pragma once

#include <optional>

#include "base/bytes.h"

/// On a TCP stream each packet follows its length, as two big-endian bytes.
namespace kelmora {

/// None for a packet whose length does not fit.
std::optional<Bytes> encode_frame(ByteView packet);

/// Cuts a stream into frames: read into `space`, `commit`, then take `next` until there is none.
class FrameDecoder {
public:
    FrameDecoder();

    /// Not empty after `next` has come up empty. It ends the life of the frames taken so far.
    MutableBytes space();

    void commit(std::size_t count) { end_ += count; }

    std::optional<MutableBytes> next();

    /// Whether a stream that ended now would end inside a frame.
    bool has_remainder() const { return begin_ != end_; }

private:
    Bytes buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace kelmora
