// The proof-of-work search and the cipher, in each form that has a target and can run here.

#include <map>

#include "base/simd.h"
#include "crypto/sodium_init.h"
#include "identity/identity.h"
#include "identity/pow_search.h"
#include "message/arming.h"
#include "report.h"

namespace kelmora::bench {
namespace {

using Targets = std::map<std::string_view, std::string_view>;

// Gives a table row to each form that has a target, and to the last supported form even without
// one, whose target cell then stays empty. The test for the last form compares addresses, so it
// relies on supported_forms() giving the same container at each call.
void compare_forms(const Report& report, std::string_view work, const Measure& ours,
                   const Measure& baseline, const Targets& targets) {
    for (const simd::Form& form : simd::supported_forms()) {
        const auto target = targets.find(form.name);
        if (target == targets.end() && &form != &simd::supported_forms().back()) continue;
        // Chosen before compare() runs and held to the end of the loop body, so all rounds of this
        // row, ours and the baseline's, run while it is in place.
        const simd::ScopedForm use(form);
        report.compare(fmt::format("{} ({})", work, form.name), "M/s", ours, baseline,
                       target != targets.end() ? target->second : "");
    }
}

void bench_pow(const Report& report) {
    // A candidate that met the difficulty could end a search early, and the rate below, which
    // counts every stretch as full, would come out too high.
    constexpr std::uint8_t kNeverMet = 64;
    constexpr std::int32_t kStretch = 10'000;
    const PublicKey key = Identity::generate().public_key;

    const auto search = [&](Seconds duration) {
        std::int32_t next = INT32_MIN;
        const auto stretch = [&] {
            // Both ends belong to the range, hence the minus one. The first stretch ends at
            // INT32_MIN + 9999 and the second begins at INT32_MIN + 10000.
            std::ignore = find_pow(key, kNeverMet, next, next + kStretch - 1);
            next += kStretch;
        };
        // rate_of() counts stretches, not candidates: 200 calls a second are 2 million candidates,
        // shown as 2 M/s.
        return rate_of(duration, stretch) * kStretch / 1e6;
    };
    const auto loop = [&](Seconds duration) {
        std::int32_t next = INT32_MIN;
        // The baseline tries one candidate for each call, so the ratio shows what searching a
        // whole range at once gains over checking singly.
        return rate_of(duration, [&] { verify_pow(key, {next++}, kNeverMet); }) / 1e6;
    };
    compare_forms(report, "proof-of-work candidates", search, loop,
                  {{"avx512_vaes", "at least 18x"}, {"avx2", "at least 7x"}});
}

void bench_arming(const Report& report) {
    constexpr std::size_t kText = 1420;
    // The baseline calls libsodium directly, and the library has to be initialised before that.
    init_sodium();
    const SessionKey key;
    const std::array<std::uint8_t, 4> header{};
    const std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
    Bytes region(ArmedBody::kOverhead + kText);

    const auto ours = [&](Seconds duration) {
        return rate_of(duration, [&] { arm(region, header, key).value(); }) / 1e6;
    };
    const auto chacha = [&] {
        // Encrypts in place and puts the tag right behind the text, at region[1420], in the room
        // that kOverhead adds to the buffer.
        crypto_aead_chacha20poly1305_ietf_encrypt_detached(
            region.data(), &region[kText], nullptr, region.data(), kText, header.data(),
            header.size(), nullptr, nonce.data(), key.bytes.data());
    };
    compare_forms(report, "arming 1420 bytes", ours,
                  [&](Seconds duration) { return rate_of(duration, chacha) / 1e6; },
                  {{"avx512_vaes", "at least 10x"},
                   {"avx2_vaes", "at least 10x"},
                   {"avx2", "at least 6x"},
                   {"sse4", "at least 6x"}});
}

}  // namespace

void bench_compute(const Report& report) {
    bench_pow(report);
    bench_arming(report);
}

}  // namespace kelmora::bench
