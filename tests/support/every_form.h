#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/simd.h"

namespace kelmora::test {

/// Runs each test in one SIMD form after another, given
/// `INSTANTIATE_TEST_SUITE_P(, Suite, every_form(), form_name)`.
class FormTest : public testing::TestWithParam<simd::Form> {
    simd::ScopedForm form_{GetParam()};
};

inline auto every_form() {
    const auto forms = simd::supported_forms();
    return testing::ValuesIn(forms.begin(), forms.end());
}

inline std::string form_name(const testing::TestParamInfo<simd::Form>& info) {
    return std::string(info.param.name);
}

}  // namespace kelmora::test
