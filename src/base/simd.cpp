/*
 * Detects on first use which forms this processor can run and keeps them in a list from the
 * slowest to the fastest. `current_form()` takes the last one, unless a pointer shared by all
 * threads names another. `ScopedForm` sets that pointer and later puts the former one back, so
 * scopes that overlap must end in the reverse order of their start.
 */
#include "base/simd.h"

#if defined(__aarch64__)
#include <sys/auxv.h>
#endif

#include <array>
#include <atomic>
#include <cstddef>

namespace kelmora::simd {
namespace {

/// Has nothing to destroy, so a host's exit handler can still encrypt.
class SupportedForms {
public:
    SupportedForms() {
        add({"portable", Target::Portable});
        detect();
    }

    std::span<const Form> all() const { return std::span(forms_).first(count_); }

private:
    void add(Form form) { forms_[count_++] = form; }

    /// Asks for every extension that Highway lets the compiler use in a target.
    void detect() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("ssse3")) return;
        add({"ssse3", Target::Ssse3});

        // Each tier builds on the one before. A processor with AVX2 but without PCLMUL stops at
        // `ssse3`.
        if (!__builtin_cpu_supports("sse4.1") || !__builtin_cpu_supports("sse4.2") ||
            !__builtin_cpu_supports("aes") || !__builtin_cpu_supports("pclmul")) {
            return;
        }
        add({"sse4", Target::Sse4});
#endif
#if defined(__x86_64__)
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") ||
            !__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("fma") ||
            !__builtin_cpu_supports("f16c")) {
            return;
        }
        const bool vaes = __builtin_cpu_supports("vaes");
        add({"avx2", Target::Avx2});
        // Added after the plain form of its tier, so that `back()` prefers it.
        if (vaes) add({"avx2_vaes", Target::Avx2, vaes});

        if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vl") ||
            !__builtin_cpu_supports("avx512dq") || !__builtin_cpu_supports("avx512bw")) {
            return;
        }
        add({"avx512", Target::Avx512});
        if (vaes) add({"avx512_vaes", Target::Avx512, vaes});
#elif defined(__aarch64__)
        if ((::getauxval(AT_HWCAP) & HWCAP_AES) != 0) add({"neon", Target::Neon});
#endif
    }

    // `add` checks no bound. An x86-64 processor with every extension fills all seven places, so a
    // new form needs a larger array.
    std::array<Form, 7> forms_{};
    std::size_t count_ = 0;
};

std::atomic<const Form*> forced_form{nullptr};

}  // namespace

std::span<const Form> supported_forms() {
    static const SupportedForms forms;
    return forms.all();
}

const Form& current_form() {
    const Form* forced = forced_form.load(std::memory_order_acquire);
    return forced != nullptr ? *forced : supported_forms().back();
}

// Keeps the address and not a copy, so `form` must outlive this object.
ScopedForm::ScopedForm(const Form& form) : previous_(forced_form.exchange(&form)) {}

ScopedForm::~ScopedForm() {
    forced_form.store(previous_);
}

}  // namespace kelmora::simd
