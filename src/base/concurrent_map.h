#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/cow_map.h"

namespace kelmora {

/// A lock-free hash map. Each bucket is a `CowMap`, so no reader waits for anything and a change
/// copies one bucket. The table never grows: past its size the buckets only get longer.
template <class Key, class Value, class Hash>
class ConcurrentMap {
    using Bucket = CowMap<Key, Value>;

public:
    using Entry = typename Bucket::Entry;
    using Insertion = typename Bucket::Insertion;

    /// `capacity` is a hint and no limit. 0 means unknown.
    explicit ConcurrentMap(std::uint64_t capacity) : buckets_(buckets_for(capacity)) {}

    /// May lag behind changes that are under way.
    std::size_t size() const {
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(size_.load(), 0));
    }

    std::optional<Value> find(const Key& key) const { return buckets_[index_of(key)].find(key); }

    Insertion try_insert(const Key& key, const Value& value) {
        Insertion insertion = buckets_[index_of(key)].try_insert(key, value);
        if (insertion.inserted) ++size_;
        return insertion;
    }

    /// As `CowMap::erase_if`, a bucket at a time.
    template <class Predicate>
    std::vector<Entry> erase_if(Predicate doomed) {
        std::vector<Entry> removed;
        for (Bucket& bucket : buckets_) {
            const std::vector<Entry> gone = bucket.erase_if(doomed);
            if (gone.empty()) continue;
            size_ -= std::ssize(gone);
            removed.insert(removed.end(), gone.begin(), gone.end());
        }
        return removed;
    }

    /// Visits each key at most once. One that comes or goes meanwhile may be left out.
    template <class Visitor>
    void for_each(Visitor visit) const {
        for (const Bucket& bucket : buckets_) {
            for (const auto& [key, value] : bucket.snapshot()) visit(key, value);
        }
    }

    /// What `for_each` would visit, for a walk that has to wait in between.
    std::vector<Entry> entries() const {
        std::vector<Entry> all;
        all.reserve(size());
        for_each([&](const Key& key, const Value& value) { all.emplace_back(key, value); });
        return all;
    }

private:
    static std::size_t buckets_for(std::uint64_t capacity) {
        constexpr std::size_t kMaxBuckets = 32768;
        if (capacity == 0 || capacity > kMaxBuckets) return kMaxBuckets;
        return std::bit_ceil(static_cast<std::size_t>(capacity));
    }

    std::size_t index_of(const Key& key) const { return hash_(key) & (buckets_.size() - 1); }

    Hash hash_;
    std::vector<Bucket> buckets_;
    std::atomic<std::ptrdiff_t> size_{0};
};

}  // namespace kelmora
