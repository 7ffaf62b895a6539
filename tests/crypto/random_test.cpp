#include "crypto/random.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <set>
#include <thread>

#include "base/unique_fd.h"
#include "identity/identity.h"
#include "message/arming.h"

namespace {

std::atomic<int> seedings = 0;

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, readability-*): the names are the linker's
#pragma GCC visibility push(default)
extern "C" ssize_t __real_getrandom(void* buffer, std::size_t size, unsigned flags);

extern "C" ssize_t __wrap_getrandom(void* buffer, std::size_t size, unsigned flags) {
    ++seedings;
    return __real_getrandom(buffer, size, flags);
}
#pragma GCC visibility pop
// NOLINTEND(bugprone-reserved-identifier, readability-*)

namespace kelmora::test {
namespace {

using Draw = std::array<std::uint8_t, 32>;

Draw draw_on_new_thread() {
    Draw draw{};
    std::thread([&] { random_bytes(draw); }).join();
    return draw;
}

/// A new identity's public key, and the key bytes of a newly armed body.
std::array<Draw, 2> new_keys() {
    std::array<std::uint8_t, ArmedBody::kOverhead> body{};
    arm(body, {}, SessionKey{}).value();
    return {Identity::generate().public_key.bytes,
            FixedBytes<32, void>::from(std::span(body).first<32>()).bytes};
}

std::array<Draw, 2> new_keys_in_forked_child() {
    std::array<int, 2> ends{};
    EXPECT_EQ(::pipe(ends.data()), 0);
    const UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    std::array<Draw, 2> keys{};
    const pid_t child = ::fork();
    if (child == 0) {
        keys = new_keys();
        std::_Exit(::write(writing.get(), &keys, sizeof keys) < 0);
    }
    writing = {};
    EXPECT_EQ(::read(reading.get(), &keys, sizeof keys), sizeof keys);
    EXPECT_EQ(::waitpid(child, nullptr, 0), child);
    return keys;
}

TEST(Random, NeverRepeatsItselfHoweverTheDrawsAreCut) {
    std::set<std::uint64_t> words;
    for (const std::size_t size : {8U, 32U, 992U, 24U, 1024U, 5000U, 0U, 40U, 984U}) {
        Bytes bytes(size);
        random_bytes(bytes);
        for (ByteView rest = bytes; !rest.empty(); rest = rest.subspan(8)) {
            const auto word = load_be<std::uint64_t>(rest.first<8>());
            ASSERT_TRUE(word != 0 && words.insert(word).second) << "in a draw of " << size;
        }
    }
}

TEST(Random, EachThreadHasAStreamOfItsOwn) {
    EXPECT_EQ(std::set({random_array<32>(), draw_on_new_thread(), draw_on_new_thread()}).size(), 3);

    // Draws from one stream differ too. But a new thread's own has to be seeded.
    const int before = seedings;
    random_array<32>();
    EXPECT_EQ(seedings, before);
    draw_on_new_thread();
    EXPECT_EQ(seedings, before + 1);
}

TEST(Random, ParentAndForkedChildrenShareNoIdentityAndNoKeyBytes) {
    random_array<1>();  // Leaves a seeded generator, with bytes in stock, to be inherited.
    std::set<Draw> seen;
    for (const auto& keys : {new_keys_in_forked_child(), new_keys_in_forked_child(), new_keys()}) {
        seen.insert(keys.begin(), keys.end());
    }
    EXPECT_EQ(seen.size(), 6);
}

/// Each death test starts a process afresh, in which nothing has been drawn or initialised.
class RandomDeathTest : public testing::Test {
protected:
    RandomDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    /// From now on the system call fails, on this thread and those that it starts.
    static void fail_call(std::uint32_t number, std::uint32_t error) {
        std::array<sock_filter, 4> filter{{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        }};
        const sock_fprog program{filter.size(), filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            std::perror("seccomp");
            std::_Exit(2);
        }
    }

    static void remove_every_source() {
        fail_call(SYS_getrandom, ENOSYS);
        fail_call(SYS_openat, ENOENT);
    }

    const testing::KilledBySignal aborted_{SIGABRT};
};

TEST_F(RandomDeathTest, SeedsFromTheDeviceWhereTheSystemCallIsMissing) {
    const auto compare_two_streams = [] {
        fail_call(SYS_getrandom, ENOSYS);
        std::_Exit(random_array<32>() == draw_on_new_thread());
    };
    EXPECT_EXIT(compare_two_streams(), testing::ExitedWithCode(0), "");
}

TEST_F(RandomDeathTest, StopsAndSaysWhyWhenThereIsNoSeed) {
    const std::string fatal = "cannot seed the random generator: ";
    EXPECT_EXIT((fail_call(SYS_getrandom, EIO), random_array<1>()), aborted_,
                fatal + "Input/output error");
    EXPECT_EXIT((remove_every_source(), random_array<1>()), aborted_, fatal + "No such file");
    // libsodium wants a seed of its own, even for work that needs none.
    EXPECT_EXIT((remove_every_source(), verify_pow({}, {}, 0)), aborted_, fatal + "No such file");
}

}  // namespace
}  // namespace kelmora::test
