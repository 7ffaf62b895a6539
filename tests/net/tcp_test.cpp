#include <gmock/gmock.h>

#include <future>
#include <map>

#include "net/frame.h"
#include "net/tcp_writer.h"
#include "peer/tcp_path.h"
#include "runtime/runtime.h"
#include "support/log_capture.h"
#include "support/process.h"
#include "support/sockets.h"

namespace kelmora::test {
namespace {

using namespace std::chrono_literals;

TEST(Frames, AreFoundHoweverTheStreamIsCut) {
    const std::vector<Bytes> packets{{}, {1, 2, 3}, Bytes(65535, 7), {}, Bytes(256, 9)};
    Bytes stream;
    for (const Bytes& packet : packets) {
        std::ranges::copy(encode_frame(packet).value(), std::back_inserter(stream));
    }
    EXPECT_THAT(std::span(stream).first(9), testing::ElementsAre(0, 0, 0, 3, 1, 2, 3, 255, 255));

    for (const std::size_t piece : {1U, 3U, 4096U, 100'000U}) {
        FrameDecoder decoder;
        std::vector<Bytes> found;
        for (ByteView rest = stream; !rest.empty();) {
            const MutableBytes space = decoder.space();
            const std::size_t count = std::min({piece, space.size(), rest.size()});
            std::copy_n(rest.begin(), count, space.begin());
            decoder.commit(count);
            rest = rest.subspan(count);
            while (const auto frame = decoder.next())
                found.emplace_back(frame->begin(), frame->end());
        }
        EXPECT_EQ(found, packets) << "in pieces of " << piece;
        EXPECT_FALSE(decoder.has_remainder());
    }
}

class TcpWriterTest : public testing::Test {
protected:
    TcpWriterTest() {
        const UniqueFd listener = bound_socket(SOCK_STREAM, loopback());
        auto stream = runtime.block_on(
            TcpStream::connect(runtime.blocking_pool(), to_string(local_addr(listener))));
        far_end = UniqueFd(::accept(listener.get(), nullptr, nullptr));

        const int small = 16384;
        ::setsockopt(stream->fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        writer = std::make_shared<TcpWriter>(
            runtime.idlest_worker(), std::make_shared<TcpStream>(std::move(*stream)), token);
    }
    ~TcpWriterTest() override { writer->close(); }

    /// As a host's thread, writes frames full of `mark` until one fails. The result is how many
    /// did not.
    std::future<int> write_frames(std::uint8_t mark, int count) {
        return std::async(std::launch::async, [=, this] {
            int written = 0;
            while (written < count && writer->blocking_write(frame_of(mark))) ++written;
            return written;
        });
    }

    /// Mark 0 is as long as a HELLO, and the others are longer than the socket's buffer.
    static Bytes frame_of(std::uint8_t mark) {
        Bytes frame(mark == 0 ? 139 : 40'000, mark);
        return frame;
    }

    /// The number of whole frames of each mark, up to the end of the stream.
    std::map<int, int> read_frames() const {
        std::map<int, int> counts;
        for (FrameDecoder decoder;;) {
            const MutableBytes space = decoder.space();
            const ssize_t count = ::recv(far_end.get(), space.data(), space.size(), 0);
            if (count <= 0) return counts;
            decoder.commit(static_cast<std::size_t>(count));
            while (const auto frame = decoder.next()) {
                EXPECT_TRUE(std::ranges::equal(*frame, frame_of(frame->front())));
                ++counts[frame->front()];
            }
        }
    }

    Runtime runtime{2};
    CancellationToken token;
    UniqueFd far_end;
    std::shared_ptr<TcpWriter> writer;
};

TEST_F(TcpWriterTest, ATasksFramesGoWholeAmongThoseOfHostsThatKeepTheSocketFull) {
    std::array hosts{write_frames(1, 20), write_frames(2, 20), write_frames(3, 20)};
    auto reader = std::async(std::launch::async, [&] { return read_frames(); });
    int written = 0;
    for (; written < 1000 && hosts[0].wait_for(100us) == std::future_status::timeout; ++written) {
        EXPECT_TRUE(writer->write(frame_of(0)));
    }
    for (auto& host : hosts) EXPECT_EQ(host.get(), 20);

    EXPECT_TRUE(writer->blocking_write(frame_of(0)));  // Its turn is after all of those.
    writer->close();
    EXPECT_EQ(reader.get(), (std::map<int, int>{{0, written + 1}, {1, 20}, {2, 20}, {3, 20}}));
}

TEST_F(TcpWriterTest, AFullBacklogRefusesOnlyATasksFrameAndLosesNoneThatItTook) {
    const LogCapture log;
    int taken = 0;
    while (taken < 100'000 && send_via_tcp(frame_of(0), *writer)) ++taken;
    EXPECT_GE(taken, 2 * 8192);
    EXPECT_TRUE(log.saw(LogLevel::Warn, "Drop message to super peer"));

    auto host = write_frames(1, 10);
    EXPECT_EQ(host.wait_for(100ms), std::future_status::timeout);
    auto reader = std::async(std::launch::async, [&] { return read_frames(); });
    EXPECT_EQ(host.get(), 10);
    writer->close();
    EXPECT_EQ(reader.get(), (std::map<int, int>{{0, taken}, {1, 10}}));
}

TEST_F(TcpWriterTest, AShortageOfDescriptorsFailsNoWriteThatHasToWait) {
    if (!can_do_without_descriptors()) GTEST_SKIP() << "UBSan needs a pipe";
    const auto shortage = limit(RLIMIT_NOFILE, 0);
    auto host = write_frames(1, 10);
    EXPECT_EQ(host.wait_for(100ms), std::future_status::timeout);
    auto reader = std::async(std::launch::async, [&] { return read_frames(); });
    EXPECT_EQ(host.get(), 10);
    writer->close();
    EXPECT_EQ(reader.get(), (std::map<int, int>{{1, 10}}));
}

TEST_F(TcpWriterTest, CancellingWakesBlockedWritersAndNoneClaimsAFrameThatWasLost) {
    auto one = write_frames(1, 10'000);
    auto other = write_frames(2, 10'000);
    ASSERT_EQ(one.wait_for(100ms), std::future_status::timeout);

    token.cancel();
    const int claimed = one.get() + other.get();
    auto arrived = read_frames();
    EXPECT_EQ(arrived[1] + arrived[2], claimed);
}

TEST_F(TcpWriterTest, RefusesAPacketThatNoFrameHolds) {
    EXPECT_EQ(to_string(writer->blocking_write(Bytes(65536)).error()), "frame size too big");
    writer->close();
    EXPECT_THAT(read_frames(), testing::IsEmpty());
}

}  // namespace
}  // namespace kelmora::test
