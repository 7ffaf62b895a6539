#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include "runtime/interval.h"
#include "support/process.h"
#include "support/wait.h"

namespace kelmora::test {
namespace {

using namespace std::chrono_literals;

TEST(CancellationToken, ReachesDescendantsAndNothingElse) {
    const CancellationToken root;
    const CancellationToken child = root.child();
    const CancellationToken sibling = root.child();
    const CancellationToken grandchild = sibling.child();
    int calls = 0;
    const CancellationToken::Subscription subscription(grandchild, [&] { ++calls; });
    {
        const CancellationToken::Subscription ended(root, [&] { calls += 100; });
    }

    child.cancel();
    EXPECT_FALSE(root.cancelled() || sibling.cancelled());
    root.cancel();
    root.cancel();
    EXPECT_TRUE(grandchild.cancelled());
    EXPECT_TRUE(root.child().cancelled());
    EXPECT_EQ(calls, 1);
}

Task<> count_ticks(Millis period, CancellationToken token,
                   std::shared_ptr<std::atomic<int>> ticks) {
    Interval interval(period, token);
    while (co_await interval.tick()) ++*ticks;
    *ticks += 1000;
}

TEST(Interval, TicksAtOnceAndThenNeverForAPeriodThatOverflows) {
    Runtime runtime(1);
    for (const std::uint64_t ms : {UINT64_MAX, UINT64_MAX / 1000 + 1, UINT64_MAX / 1'000'000 + 1}) {
        const CancellationToken token;
        const auto ticks = std::make_shared<std::atomic<int>>(0);
        runtime.spawn(count_ticks({ms}, token, ticks));
        ASSERT_TRUE(eventually([&] { return *ticks > 0; }));
        EXPECT_FALSE(eventually([&] { return *ticks > 1; }, 20ms));
        token.cancel();
        EXPECT_TRUE(eventually([&] { return *ticks == 1001; }));
    }
}

Task<int> tick_after_overrun() {
    Interval interval({1}, CancellationToken());
    std::this_thread::sleep_for(500ms);

    // A schedule that dropped or shifted overdue ticks would need a millisecond for each.
    const auto deadline = std::chrono::steady_clock::now() + 490ms;
    int ticks = 0;
    for (; ticks < 500 && std::chrono::steady_clock::now() < deadline; ++ticks) {
        co_await interval.tick();
    }
    co_return ticks;
}

TEST(Interval, CatchesUpOnOverdueTicks) {
    EXPECT_EQ(Runtime(1).block_on(tick_after_overrun()), 500);
}

TEST(Runtime, ShutdownEndsWaitingTasksAndLeavesNothing) {
    std::thread([] {}).join();  // A sanitizer starts a thread of its own with the first one.
    const auto threads = thread_count();
    const auto descriptors = descriptor_count();
    const auto ticks = std::make_shared<std::atomic<int>>(0);
    {
        Runtime runtime(3);
        for (int i = 0; i < 4; ++i) runtime.spawn(count_ticks({UINT64_MAX}, {}, ticks));
        ASSERT_TRUE(eventually([&] { return *ticks == 4; }));
        runtime.spawn(count_ticks({UINT64_MAX}, {}, ticks));
    }
    EXPECT_EQ(ticks.use_count(), 1);
    EXPECT_EQ(descriptor_count(), descriptors);
    EXPECT_TRUE(eventually([&] { return thread_count() <= threads; }));
}

TEST(Runtime, ThreadsAreNamedAndLeaveSignalsToTheHost) {
    const auto blocks = [](int signal) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, signal) == 1;
    };
    start_thread("kelmora-x", [&] {
        std::array<char, 16> name{};
        pthread_getname_np(pthread_self(), name.data(), name.size());
        EXPECT_STREQ(name.data(), "kelmora-x");
        EXPECT_TRUE(blocks(SIGINT) && blocks(SIGPIPE) && blocks(SIGCHLD));
    }).join();
    EXPECT_FALSE(blocks(SIGINT));
}

TEST(BlockingPool, HungJobsHoldUpOthersOnlyAtItsBound) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future();
    std::atomic<std::size_t> started = 0;
    std::atomic<int> ran = 0;
    BlockingPool pool;
    const auto wanted = [] { return false; };

    for (std::size_t i = 1; i <= BlockingPool::kMaxThreads; ++i) {
        EXPECT_TRUE(pool.submit({[&] { ++started, released.wait(); }, wanted}));
        EXPECT_TRUE(eventually([&] { return started == i; }));
    }
    EXPECT_TRUE(pool.submit({[&] { ran += 100; }, [] { return true; }}));
    EXPECT_TRUE(pool.submit({[&] { ++ran; }, wanted}));
    EXPECT_FALSE(eventually([&] { return ran != 0; }, 20ms));

    release.set_value();
    EXPECT_TRUE(eventually([&] { return ran != 0; }));
    pool.stop();
    EXPECT_EQ(ran, 1);
}

TEST(BlockingPool, AJobThatRunsOutOfMemoryIsRunAgainButHoldsUpNoStop) {
    std::atomic<int> runs = 0;
    BlockingPool pool;
    EXPECT_TRUE(pool.submit({[&] { ++runs, throw std::bad_alloc(); }, [] { return false; }}));
    EXPECT_TRUE(eventually([&] { return runs >= 3; }));
    pool.stop();
}

}  // namespace
}  // namespace kelmora::test
