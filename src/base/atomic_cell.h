#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

namespace kelmora {

/// A `shared_ptr` that any thread may read or replace, without a lock.
///
/// The cell is one word: the address of a box that holds the pointer, and a count of the readers
/// that are copying it out. Whoever replaces the box moves that count into it, and whoever then
/// brings it to zero frees it. So a value goes as soon as nobody holds it, and no thread has to
/// register with anything, which matters when the threads are the host's.
template <class T>
class AtomicCell {
public:
    using Pointer = std::shared_ptr<T>;

    AtomicCell() = default;
    explicit AtomicCell(Pointer value) : word_(pack(make_box(std::move(value)).release())) {}
    AtomicCell(const AtomicCell&) = delete;
    AtomicCell& operator=(const AtomicCell&) = delete;
    ~AtomicCell() { delete box_in(word_.load(std::memory_order_relaxed)); }

    Pointer load() const { return Visit(*this).value(); }

    /// Shows `reader` the value, or null, for half the cost of a `load`. It must not wait: a cell
    /// has room for only so many readers.
    template <class Reader>
    auto read(Reader reader) const {
        const Visit visit(*this);
        return reader(visit.box() != nullptr ? visit.box()->value.get() : nullptr);
    }

    void store(Pointer value) {
        const Word replacement = pack(make_box(std::move(value)).release());
        retire(word_.exchange(replacement, std::memory_order_acq_rel));
    }

    /// Stores `desired` only if the cell still holds `expected`.
    bool replace(const Pointer& expected, Pointer desired) {
        auto replacement = make_box(std::move(desired));
        const Visit visit(*this);
        if (visit.value() != expected) return false;

        for (Word word = word_.load(std::memory_order_relaxed); box_in(word) == visit.box();) {
            if (word_.compare_exchange_weak(word, pack(replacement.get()),
                                            std::memory_order_acq_rel)) {
                std::ignore = replacement.release();
                retire(word);
                return true;
            }
        }
        return false;
    }

private:
    using Word = std::uint64_t;

    // Bits 48 to 55 of a user-space address are zero. The top byte may hold a memory tag.
    static constexpr Word kOneReader = Word{1} << 48;
    static constexpr Word kReaders = 0xFF * kOneReader;

    struct Box {
        const Pointer value;
        std::atomic<int> late_readers{0};
    };

    /// Keeps the box that was current from being freed, and so its address from coming back.
    class Visit {
    public:
        explicit Visit(const AtomicCell& cell) : word_(cell.word_) {
            Word word = word_.load(std::memory_order_acquire);
            while (word != 0) {
                if ((word & kReaders) == kReaders) {
                    word = word_.load(std::memory_order_acquire);
                } else if (word_.compare_exchange_weak(word, word + kOneReader,
                                                       std::memory_order_acquire)) {
                    break;
                }
            }
            box_ = box_in(word);
        }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;
        ~Visit() {
            if (box_ == nullptr) return;
            for (Word word = word_.load(std::memory_order_relaxed); box_in(word) == box_;) {
                if (word_.compare_exchange_weak(word, word - kOneReader, std::memory_order_release,
                                                std::memory_order_relaxed)) {
                    return;
                }
            }
            settle(box_, -1);
        }

        Box* box() const { return box_; }
        Pointer value() const { return box_ != nullptr ? box_->value : nullptr; }

    private:
        std::atomic<Word>& word_;
        Box* box_;
    };

    static std::unique_ptr<Box> make_box(Pointer value) {
        return std::unique_ptr<Box>(value ? new Box{std::move(value)} : nullptr);
    }

    static Word pack(Box* box) { return reinterpret_cast<std::uintptr_t>(box); }

    static Box* box_in(Word word) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): sharing the word with a count is the point
        return reinterpret_cast<Box*>(static_cast<std::uintptr_t>(word & ~kReaders));
    }

    static void retire(Word word) {
        if (word != 0) settle(box_in(word), static_cast<int>((word & kReaders) / kOneReader));
    }

    static void settle(Box* box, int readers) {
        if (box->late_readers.fetch_add(readers, std::memory_order_acq_rel) == -readers) delete box;
    }

    mutable std::atomic<Word> word_{0};
};

}  // namespace kelmora
