#pragma once

#include <cstdint>
#include <span>
#include <string_view>

/// Which vector instructions the cipher and the proof-of-work search use on this processor.
///
/// We take Highway's headers and leave its library, which would make this choice for us: as it is
/// loaded, libhwy 1.0.3 spins for milliseconds to calibrate a timer, with an instruction (RDTSCP)
/// that some virtual machines lack.
namespace kelmora::simd {

enum class Target : std::uint8_t { Portable, Ssse3, Sse4, Avx2, Avx512, Neon };

struct Form {
    std::string_view name;
    Target target;
    bool vaes = false;  ///< AES rounds on 32 bytes at once
};

/// The forms that this processor can run, from the portable one to the fastest.
std::span<const Form> supported_forms();

/// The fastest form, unless a `ScopedForm` says otherwise.
const Form& current_form();

/// For tests and benchmarks: has every thread use one of `supported_forms()` while it lives.
class ScopedForm {
public:
    explicit ScopedForm(const Form& form);
    ScopedForm(const ScopedForm&) = delete;
    ScopedForm& operator=(const ScopedForm&) = delete;
    ~ScopedForm();

private:
    const Form* previous_;
};

}  // namespace kelmora::simd
