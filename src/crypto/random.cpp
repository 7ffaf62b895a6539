#include "crypto/random.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "crypto/secret.h"
#include "crypto/sodium_init.h"

namespace kelmora {
namespace {

template <class Read>
OsResult<void> read_fully(MutableBytes out, Read read) {
    while (!out.empty()) {
        const ssize_t count = retry_interrupted([&] { return read(out); });
        if (count <= 0) return os_failure(count == 0 ? EIO : errno);
        out = out.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

OsResult<void> read_urandom(MutableBytes out) {
    // urandom answers even before the pool is initialised; random turns readable only after.
    const UniqueFd gate(::open("/dev/random", O_RDONLY | O_CLOEXEC));
    if (!gate) return os_failure();
    pollfd readable{gate.get(), POLLIN, 0};
    if (retry_interrupted([&] { return ::poll(&readable, 1, -1); }) < 0) return os_failure();

    const UniqueFd device(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!device) return os_failure();
    return read_fully(
        out, [&](MutableBytes rest) { return ::read(device.get(), rest.data(), rest.size()); });
}

/// Differs between a process and each of its forked descendants, and is never 0.
std::uint64_t fork_generation() {
    static std::atomic<std::uint64_t> generation{1};
    [[maybe_unused]] static const bool watching = [] {
        const auto in_child = [] { generation.fetch_add(1, std::memory_order_relaxed); };
        if (::pthread_atfork(nullptr, nullptr, in_child) != 0) throw std::bad_alloc();
        return true;
    }();
    return generation.load(std::memory_order_relaxed);
}

/// Makes its stream a block at a time, as one call into the cipher costs as much as ten draws.
/// Each block starts with the next block's key, and what is handed out is erased, so the state
/// tells nothing of earlier draws. Nor does it need a destructor, then, which is as well: the C
/// library aborts when it has no memory to register one for a thread.
class ChaChaRng {
public:
    ChaChaRng() = default;
    ChaChaRng(const ChaChaRng&) = delete;
    ChaChaRng& operator=(const ChaChaRng&) = delete;

    void fill(MutableBytes out) {
        if (const auto generation = fork_generation(); generation != seeded_in_) seed(generation);
        while (!out.empty()) {
            if (unused_ == 0) next_block();
            const auto drawn = std::span(block_).last(unused_).first(std::min(unused_, out.size()));
            std::ranges::copy(drawn, out.begin());
            std::ranges::fill(drawn, 0);
            unused_ -= drawn.size();
            out = out.subspan(drawn.size());
        }
    }

private:
    static constexpr std::size_t kKeySize = crypto_stream_chacha20_KEYBYTES;

    std::span<std::uint8_t, kKeySize> key() { return std::span(block_).first<kKeySize>(); }

    void seed(std::uint64_t generation) {
        init_sodium();
        fill_from_os(key());
        unused_ = 0;
        seeded_in_ = generation;
    }

    void next_block() {
        constexpr std::array<std::uint8_t, crypto_stream_chacha20_NONCEBYTES> kNonce{};
        const Secret<kKeySize> current(key());
        crypto_stream_chacha20(block_.data(), block_.size(), kNonce.data(), current.bytes.data());
        unused_ = block_.size() - kKeySize;
    }

    std::array<std::uint8_t, 1024> block_{};
    std::size_t unused_ = 0;
    std::uint64_t seeded_in_ = 0;
};

static_assert(std::is_trivially_destructible_v<ChaChaRng>);
thread_local ChaChaRng CRYPTO_RNG;

}  // namespace

void fill_from_os(MutableBytes seed) {
    auto filled = read_fully(
        seed, [](MutableBytes rest) { return ::getrandom(rest.data(), rest.size(), 0); });
    if (!filled && filled.error().code == ENOSYS) filled = read_urandom(seed);
    if (filled) return;
    (void)std::fprintf(stderr, "kelmora: fatal: cannot seed the random generator: %s\n",
                       to_string(filled.error()).c_str());
    std::abort();
}

void random_bytes(MutableBytes out) {
    CRYPTO_RNG.fill(out);
}

}  // namespace kelmora
