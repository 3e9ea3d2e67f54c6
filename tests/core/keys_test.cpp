#include "core/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

struct NamedKey {
    const char *name;
    int offset;
};

void PrintTo(const NamedKey &k, std::ostream *os) {
    *os << k.name;
}

class KeyOffsetForNameTest : public testing::TestWithParam<NamedKey> {};

TEST_P(KeyOffsetForNameTest, OffsetAsTheBarGivesIt) {
    EXPECT_EQ(KeyOffsetForName(GetParam().name), GetParam().offset);
}

// Every name the key display shows, without its blanks: H and A#/Bb stay
// below C, A to G jump up above it.
INSTANTIATE_TEST_SUITE_P(EveryKey, KeyOffsetForNameTest,
                         testing::Values(NamedKey{"F#/Gb", 6}, NamedKey{"F", 5}, NamedKey{"E", 4},
                                         NamedKey{"D#/Eb", 3}, NamedKey{"D", 2},
                                         NamedKey{"C#/Db", 1}, NamedKey{"C", 0}, NamedKey{"H", -1},
                                         NamedKey{"A#/Bb", -2}, NamedKey{"A", 9},
                                         NamedKey{"G#/Ab", 8}, NamedKey{"G", 7}),
                         [](const testing::TestParamInfo<NamedKey> &param) {
                             std::string name;
                             for (const char c : std::string(param.param.name))
                                 name += c == '#'   ? std::string("sharp")
                                         : c == '/' ? std::string("_")
                                                    : std::string(1, c);
                             return name;
                         });

TEST(KeyOffsetForName, OtherTextsAreNoKey) {
    for (const char *text :
         {"", " C", "C ", "    C ", "c", "B", "F#", "Gb", "Gb/F#", "F#/GB", "A#/Bb/", "Cis", "0"})
        EXPECT_FALSE(KeyOffsetForName(text).has_value()) << '"' << text << '"';
}

TEST(KeyNames, TheTwelveFromTheTopOfTheBar) {
    const std::vector<std::string_view> expected = {
        "F#/Gb", "F", "E", "D#/Eb", "D", "C#/Db", "C", "H", "A#/Bb", "A", "G#/Ab", "G"};
    EXPECT_EQ(KeyNames(), expected);
}

} // namespace
} // namespace harmovik
