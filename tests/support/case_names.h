// Names for the tests of a table of cases: GoogleTest takes letters, digits
// and underscores in a test's name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace harmovik::testing {

// A tuning's or phrase's id as part of a test's name: "well-tempered-440"
// becomes "well_tempered_440".
inline std::string TestNameOf(std::string_view id) {
    std::string name(id);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// For INSTANTIATE_TEST_SUITE_P: each test named for its case's `name`.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
    return info.param.name;
}

} // namespace harmovik::testing
