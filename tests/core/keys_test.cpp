#include "core/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace harmovik {
namespace {

struct BarKey {
    int position;
    const char *name;
    int offset;
};

void PrintTo(const BarKey &k, std::ostream *os) {
    *os << "position " << k.position;
}

class KeyAtBarPositionTest : public testing::TestWithParam<BarKey> {};

TEST_P(KeyAtBarPositionTest, NameAndOffset) {
    const BarKey &expected = GetParam();
    const auto key = KeyAtBarPosition(expected.position);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(std::string(key->name), expected.name);
    EXPECT_EQ(key->offset, expected.offset);
}

// The whole bar, top to bottom, with the key display's texts to the blank.
INSTANTIATE_TEST_SUITE_P(WholeBar, KeyAtBarPositionTest,
                         testing::Values(BarKey{-6, "F#/Gb", 6}, BarKey{-5, "    F", 5},
                                         BarKey{-4, "    E", 4}, BarKey{-3, "D#/Eb", 3},
                                         BarKey{-2, "    D ", 2}, BarKey{-1, "C#/Db", 1},
                                         BarKey{0, "    C ", 0}, BarKey{1, "    H ", -1},
                                         BarKey{2, "A#/Bb", -2}, BarKey{3, "    A", 9},
                                         BarKey{4, "G#/Ab", 8}, BarKey{5, "    G", 7},
                                         BarKey{6, "F#/Gb", 6}, BarKey{7, "    F", 5}),
                         [](const testing::TestParamInfo<BarKey> &param) {
                             const int p = param.param.position;
                             return (p < 0 ? "up" : "down") + std::to_string(p < 0 ? -p : p);
                         });

TEST(KeyAtBarPosition, NothingOutsideTheBar) {
    EXPECT_FALSE(KeyAtBarPosition(-7).has_value());
    EXPECT_FALSE(KeyAtBarPosition(8).has_value());
}

} // namespace
} // namespace harmovik
