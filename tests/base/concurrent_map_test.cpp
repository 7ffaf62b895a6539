#include "base/concurrent_map.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace kelmora {
namespace {

using Map = ConcurrentMap<int, int, std::hash<int>>;

template <class Body>
void on_threads(int count, Body body) {
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
}

TEST(AtomicCell, LosesNoUpdateAndKeepsNoOldValue) {
    std::atomic<int> alive = 0;
    const auto make = [&](int value) {
        ++alive;
        return std::shared_ptr<const int>(new int(value), [&](const int* gone) {
            delete gone;
            --alive;
        });
    };
    AtomicCell<const int> cell(make(0));

    on_threads(6, [&](int) {
        for (int done = 0; done < 5000;) {
            const auto seen = cell.load();
            if (cell.replace(seen, make(*seen + 1))) ++done;
        }
    });
    EXPECT_EQ(*cell.load(), 30'000);
    EXPECT_EQ(alive, 1);
    cell.store(nullptr);
    EXPECT_EQ(alive, 0);
}

TEST(ConcurrentMap, EachKeyHasOneWinnerAndOutlivesTheChurnAroundIt) {
    Map map(8);  // Few buckets, so that the threads meet in them.
    std::atomic<int> wins = 0;

    on_threads(4, [&](int thread) {
        for (int key = 0; key < 500; ++key) {
            wins += map.try_insert(key, thread).inserted ? 1 : 0;
            const int passing = -1 - thread;
            EXPECT_TRUE(map.try_insert(passing, 0).inserted);
            EXPECT_EQ(map.erase_if([&](int k, int) { return k == passing; }).size(), 1U);

            std::set<int> visited;
            map.for_each([&](int k, int) { EXPECT_TRUE(visited.insert(k).second); });
            EXPECT_TRUE(visited.contains(0) && visited.contains(key));
        }
    });
    EXPECT_EQ(wins, 500);
    EXPECT_EQ(map.size(), 500U);
}

TEST(ConcurrentMap, NothingWaitsForAWalk) {
    Map map(1);
    map.try_insert(1, 10);
    map.for_each([&](int, int) {
        std::async(std::launch::async, [&] {
            EXPECT_EQ(map.find(1), 10);
            map.try_insert(2, 20);
            map.erase_if([](int key, int) { return key == 1; });
        }).get();
    });
    EXPECT_EQ(map.entries(), (std::vector<Map::Entry>{{2, 20}}));
}

}  // namespace
}  // namespace kelmora
