#pragma once

// For a file that Highway compiles once per target. It goes ahead of Highway's own headers.
//
// There, initialise an aggregate of vectors with braces. Its implicit constructor is compiled
// outside the target, from where the constructor of a NEON vector cannot be called.

#include <array>
#include <utility>

#include "base/simd.h"

// The portable target too, even where the compiler's baseline is higher.
#define HWY_COMPILE_ALL_ATTAINABLE
// Vectors of unknown size cannot be members of a class. We have no use for AVX3_DL, and Highway
// 1.0.3 does not compile where -march makes that the baseline.
#define HWY_DISABLED_TARGETS \
    (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV | HWY_AVX3_DL)

/// The copy of `function` that was compiled for the target of `form`.
#define KELMORA_SIMD_DISPATCH(form, function)                            \
    ::kelmora::simd::pick(                                               \
        form, HWY_CHOOSE_FALLBACK(function),                             \
        {nullptr, HWY_CHOOSE_SSSE3(function), HWY_CHOOSE_SSE4(function), \
         HWY_CHOOSE_AVX2(function), HWY_CHOOSE_AVX3(function), HWY_CHOOSE_NEON(function)})

namespace kelmora::simd {

/// `by_target` is null for a target that this compiler or architecture does not have.
template <class Function>
Function* pick(const Form& form, Function* portable, const std::array<Function*, 6>& by_target) {
    Function* const function = by_target[std::to_underlying(form.target)];
    return function != nullptr ? function : portable;
}

}  // namespace kelmora::simd
