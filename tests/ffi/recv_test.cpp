#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>

#include <csignal>
#include <list>

#include "ffi/host.h"

namespace kelmora::test {
namespace {

using Messages = std::vector<CNode::Message>;

Messages receive_until_closed(const CNode& node) {
    Messages messages;
    while (auto message = node.receive()) messages.push_back(std::move(*message));
    return messages;
}

TEST(CRecvBuf, ACapacityOutsideItsRangeGivesNullAndTheLargestReservesNothing) {
    EXPECT_EQ(kelmora_recv_buf_new(0), nullptr);
    constexpr auto kLargest = static_cast<std::size_t>((std::uint64_t{1} << 61) - 1);
    // With 32 bits that is SIZE_MAX, and one more is 0.
    EXPECT_EQ(kelmora_recv_buf_new(kLargest + 1), nullptr);
    KelmoraRecvBuf* largest = kelmora_recv_buf_new(kLargest);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(kelmora_recv_buf_free(largest), 0);
}

TEST(CRecvBuf, APayloadThatDoesNotFitStaysFirstAndNothingIsWritten) {
    const Scene scene;
    scene.outside.send_app("four");
    scene.outside.send_app("2");
    ASSERT_TRUE(scene.outside.caught_up());

    CNode::Message out{{}, bytes_of("....")};
    const auto receive = [&](std::size_t capacity) {
        return kelmora_recv_buf_recv(scene.node.handle(), scene.node.rx(), out.sender.data(),
                                     out.payload.data(), capacity);
    };
    EXPECT_EQ(receive(3), -8);
    EXPECT_EQ(out, (CNode::Message{{}, bytes_of("....")}));
    EXPECT_EQ(scene.node.queued(), 2);
    EXPECT_EQ(receive(4), 4);
    EXPECT_EQ(out, scene.outside.message("four"));
}

TEST(CRecvBuf, WhatIsQueuedOutlivesTheNodeAndThenTheQueueIsClosed) {
    Scene scene;
    const Outside& outside = scene.outside;
    for (const char* text : {"a", "", "c"}) outside.send_app(text);
    ASSERT_TRUE(outside.caught_up());
    scene.node.free();

    EXPECT_EQ(scene.node.queued(), 3);
    EXPECT_EQ(receive_until_closed(scene.node),
              (Messages{outside.message("a"), outside.message(""), outside.message("c")}));
    EXPECT_EQ(scene.node.queued(), 0);
}

TEST(CRecvBuf, AWaitingReceiverIsStoppedByTheLastOfTheBufferAndTheNodeToBeFreed) {
    const UniqueFd relay = bound_socket(SOCK_DGRAM, loopback());
    for (const bool node_first : {true, false}) {
        KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
        KelmoraRecvBufRx* rx = kelmora_recv_buf_rx(buf);
        KelmoraBoundNode* node = nullptr;
        must(kelmora_node_bind(build_opts(CIdentity(), buf, url_of(relay)), &node));
        Call receiver([=] {
            CKey sender;
            return kelmora_recv_buf_recv(node, rx, sender.data(), nullptr, 0);
        });

        for (const bool free_node : {node_first, !node_first}) {
            EXPECT_TRUE(receiver.comes_to_wait());
            must(free_node ? kelmora_node_bind_free(node) : kelmora_recv_buf_free(buf));
        }
        EXPECT_EQ(receiver.get(), -3);
    }
}

TEST(CRecvBuf, LenWaitsBehindAReceiverButNotForItsNextCall) {
    Scene scene;
    Call receiver([&] { return receive_until_closed(scene.node); });
    constexpr std::size_t kRounds = 20;
    for (std::size_t i = 0; i < kRounds && !HasFailure(); ++i) {
        EXPECT_TRUE(receiver.comes_to_wait());
        Call length([&] { return scene.node.queued(); });
        EXPECT_TRUE(length.comes_to_wait());
        scene.outside.send_app("for the receiver");
        EXPECT_TRUE(length.returns());
        if (HasFailure()) scene.node.free();
        EXPECT_EQ(length.get(), 0);
    }
    scene.node.free();
    EXPECT_EQ(receiver.get().size(), kRounds);
}

TEST(CRecvBuf, EachPayloadFromSeveralNodesGoesToOneOfManyReceivers) {
    constexpr std::size_t kNodes = 3;
    constexpr std::size_t kReceivers = 40;
    constexpr std::uint32_t kEach = 2000;
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(kNodes * kEach);
    KelmoraRecvBufRx* rx = kelmora_recv_buf_rx(buf);

    const auto receive = [rx] {
        std::vector<std::uint32_t> numbers;
        CKey sender;
        std::array<std::uint8_t, 4> payload{};
        while (kelmora_recv_buf_recv(nullptr, rx, sender.data(), payload.data(), 4) == 4) {
            numbers.push_back(load_be<std::uint32_t>(payload));
        }
        return numbers;
    };
    const auto feed = [buf](std::uint32_t first) {
        const Scene scene([&](KelmoraNodeOptsBuilder* builder) {
            kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf));
        });
        for (std::uint32_t i = 1; i <= kEach; ++i) {
            scene.outside.send(scene.outside.peer.app(to_be(first + i - 1)));
            if (i % 50 == 0) {
                ASSERT_TRUE(scene.outside.caught_up());
            }
        }
    };
    std::list<Call<std::vector<std::uint32_t>>> receivers;
    for (std::size_t i = 0; i < kReceivers; ++i) receivers.emplace_back(receive);
    {
        std::list<std::jthread> feeders;
        for (std::uint32_t i = 0; i < kNodes; ++i) feeders.emplace_back(feed, i * kEach);
    }
    kelmora_recv_buf_free(buf);

    std::vector<int> times_received(kNodes * kEach);
    for (auto& receiver : receivers) {
        for (const std::uint32_t number : receiver.get()) ++times_received.at(number);
    }
    EXPECT_THAT(times_received, testing::Each(1));
}

/// Puts another stream in standard error's place, or none, for as long as the result lives.
[[nodiscard]] auto replace_stderr(const UniqueFd& stream, int flags = 0) {
    const int saved = ::dup(STDERR_FILENO);
    std::ignore = stream ? ::dup3(stream.get(), STDERR_FILENO, flags) : ::close(STDERR_FILENO);
    return ScopeExit([saved] {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    });
}

struct Pipe {
    Pipe() {
        std::array<int, 2> ends{};
        must(::pipe(ends.data()));
        reader = UniqueFd(ends[0]);
        writer = UniqueFd(ends[1]);
    }

    UniqueFd reader;
    UniqueFd writer;
};

struct Terminal {
    Terminal() : keyboard(must(::posix_openpt(O_RDWR | O_NOCTTY))) {
        must(::unlockpt(keyboard.get()));
        screen = UniqueFd(must(::ioctl(keyboard.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY)));
    }

    UniqueFd keyboard;
    UniqueFd screen;
};

/// Sends two payloads too many, and expects the node to carry on.
void overflow_a_queue() {
    const Scene scene({}, 1);
    for (const char* text : {"kept", "dropped", "dropped"}) scene.outside.send_app(text);
    ASSERT_TRUE(scene.outside.caught_up());
    EXPECT_EQ(scene.node.try_receive(), scene.outside.message("kept"));
    scene.outside.send_app("there is room again");
    EXPECT_EQ(scene.node.receive(), scene.outside.message("there is room again"));
}

void send_to_a_queue_that_nobody_can_read() {
    KelmoraRecvBuf* buf = kelmora_recv_buf_new(1);
    const Scene scene([&](KelmoraNodeOptsBuilder* builder) {
        kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf));
    });
    scene.outside.send_app("fills it");
    EXPECT_TRUE(scene.outside.caught_up());
    kelmora_recv_buf_free(buf);
    scene.outside.send_app("dropped");
    EXPECT_TRUE(scene.outside.caught_up());
}

TEST(CDropLine, GivesTheReasonInAFileAndInAPipeWhetherOrNotTheyCloseOnExec) {
    const UniqueFd file(::memfd_create("stderr", 0));
    const Pipe pipe;
    for (const UniqueFd* stream : {&file, &pipe.writer}) {
        const auto restore = replace_stderr(*stream);
        overflow_a_queue();
        must(::fcntl(STDERR_FILENO, F_SETFD, FD_CLOEXEC));
        send_to_a_queue_that_nobody_can_read();
    }

    ::lseek(file.get(), 0, SEEK_SET);
    for (const UniqueFd* stream : {&file, &pipe.reader}) {
        ASSERT_TRUE(wait_readable(*stream, {}));
        std::array<char, 1024> text{};
        EXPECT_GT(::read(stream->get(), text.data(), text.size() - 1), 0);
        EXPECT_STREQ(text.data(),
                     "Received APP dropped: no available capacity\n"
                     "Received APP dropped: no available capacity\n"
                     "Received APP dropped: channel closed\n");
    }
}

TEST(CDropLine, StaysOutOfWhatHasOnlyTakenTheNumberOfAClosedStandardError) {
    const Pipe pipe;
    {
        const auto restore = replace_stderr(pipe.reader, O_CLOEXEC);
        overflow_a_queue();
    }
    EXPECT_FALSE(wait_readable(pipe.reader, {}));

    // A socket could be the node's own, unless it is kept on exec.
    const UniqueFd listener = bound_socket(SOCK_STREAM, loopback());
    const UniqueFd connection(::socket(AF_INET, SOCK_STREAM, 0));
    const NativeAddr addr(local_addr(listener));
    must(::connect(connection.get(), addr.get(), addr.size()));
    const UniqueFd far_end(::accept(listener.get(), nullptr, nullptr));

    for (const int flags : {O_CLOEXEC, 0}) {
        const auto restore = replace_stderr(connection, flags);
        overflow_a_queue();
        EXPECT_EQ(wait_readable(far_end, flags == 0 ? kPatience : std::chrono::seconds()),
                  flags == 0);
    }
}

TEST(CDropLine, AStandardErrorThatTakesNothingNeitherStallsTheNodeNorKillsTheHost) {
    ASSERT_NE(std::signal(SIGPIPE, SIG_DFL), SIG_ERR);

    const Pipe full;
    const Bytes filling(static_cast<std::size_t>(must(::fcntl(full.writer.get(), F_GETPIPE_SZ))));
    ASSERT_EQ(::write(full.writer.get(), filling.data(), filling.size()), std::ssize(filling));

    const UniqueFd broken = Pipe().writer;

    const Terminal stopped;
    must(::ioctl(stopped.screen.get(), TCXONC, TCOOFF));

    const UniqueFd closed;
    for (const auto& [name, stream] : {std::pair{"full", &full.writer},
                                       {"broken", &broken},
                                       {"stopped", &stopped.screen},
                                       {"closed", &closed}}) {
        SCOPED_TRACE(name);
        const auto restore = replace_stderr(*stream);
        overflow_a_queue();
    }
}

TEST(CDropLine, ATerminalThatNobodyReadsDoesNotStallTheNodeAsItFillsUp) {
    const Terminal unread;
    const auto restore = replace_stderr(unread.screen);
    const Scene scene({}, 1);
    for (int burst = 0; burst < 50; ++burst) {
        for (int i = 0; i < 50; ++i) scene.outside.send_app("dropped");
        ASSERT_TRUE(scene.outside.caught_up());
    }
    EXPECT_TRUE(wait_readable(unread.keyboard));
}

}  // namespace
}  // namespace kelmora::test
