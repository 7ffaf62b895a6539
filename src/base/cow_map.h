#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/atomic_cell.h"

namespace kelmora {

/// A lock-free map for a handful of entries: every change swaps in a changed copy. Entries keep
/// the order in which they came.
template <class Key, class Value>
class CowMap {
public:
    using Entry = std::pair<Key, Value>;

private:
    using Entries = std::vector<Entry>;

public:
    /// The entries at one instant. Later changes to the map do not touch it.
    class Snapshot {
    public:
        explicit Snapshot(std::shared_ptr<const Entries> entries) : entries_(std::move(entries)) {}

        const Entry* begin() const { return entries_ ? entries_->data() : nullptr; }
        const Entry* end() const { return begin() + size(); }
        std::size_t size() const { return entries_ ? entries_->size() : 0; }
        bool empty() const { return size() == 0; }

    private:
        friend CowMap;

        std::shared_ptr<const Entries> entries_;
    };

    struct Insertion {
        Value value;  ///< The one that is in the map now.
        bool inserted;
    };

    Snapshot snapshot() const { return Snapshot(cell_.load()); }

    std::optional<Value> find(const Key& key) const {
        return cell_.read([&](const Entries* entries) -> std::optional<Value> {
            if (entries == nullptr) return std::nullopt;
            const auto entry = std::ranges::find(*entries, key, &Entry::first);
            return entry != entries->end() ? std::optional(entry->second) : std::nullopt;
        });
    }

    /// Leaves an entry that is there already as it is.
    Insertion try_insert(const Key& key, const Value& value) {
        for (;;) {
            const Snapshot current = snapshot();
            const Entry* entry = std::ranges::find(current, key, &Entry::first);
            if (entry != current.end()) return {entry->second, false};

            Entries next;
            next.reserve(current.size() + 1);
            next.assign(current.begin(), current.end());
            next.emplace_back(key, value);
            if (commit(current, std::move(next))) return {value, true};
        }
    }

    /// Removes the entries for which `doomed(key, value)` holds, and returns them. When the map
    /// changes meanwhile, its entries are judged again.
    template <class Predicate>
    std::vector<Entry> erase_if(Predicate doomed) {
        for (;;) {
            const Snapshot current = snapshot();
            const auto is_doomed = [&](const Entry& e) { return doomed(e.first, e.second); };
            const Entry* first = std::ranges::find_if(current, is_doomed);
            if (first == current.end()) return {};

            Entries kept(current.begin(), first);
            Entries removed{*first};
            for (const Entry& entry : std::span(first + 1, current.end())) {
                (is_doomed(entry) ? removed : kept).push_back(entry);
            }
            if (commit(current, std::move(kept))) return removed;
        }
    }

    void clear() { cell_.store(nullptr); }

private:
    bool commit(const Snapshot& from, Entries next) {
        if (next.empty()) return cell_.replace(from.entries_, nullptr);
        return cell_.replace(from.entries_, std::make_shared<const Entries>(std::move(next)));
    }

    AtomicCell<const Entries> cell_;
};

}  // namespace kelmora
