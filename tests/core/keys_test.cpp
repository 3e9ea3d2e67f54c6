#include "core/keys.h"

#include <gtest/gtest.h>

#include <optional>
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

// Keys as musicians write them: the offsets are the bar's (H and A#/Bb
// below C, every other key above it), whatever the spelling.
struct WrittenKeyRow {
    const char *text;
    std::optional<int> offset;
    bool ambiguous;
};

void PrintTo(const WrittenKeyRow &row, std::ostream *os) {
    *os << '"' << row.text << '"';
}

class ReadWrittenKeyTest : public testing::TestWithParam<WrittenKeyRow> {};

TEST_P(ReadWrittenKeyTest, NamesTheKeyOrSaysWhyNot) {
    const WrittenKeyRow &row = GetParam();
    EXPECT_EQ(ReadWrittenKey(row.text), (WrittenKey{row.offset, row.ambiguous}));
}

INSTANTIATE_TEST_SUITE_P(
    EachSpelling, ReadWrittenKeyTest,
    testing::Values(
        // The seventeen names, C up to H.
        WrittenKeyRow{"C", 0, false}, WrittenKeyRow{"C#", 1, false}, WrittenKeyRow{"Db", 1, false},
        WrittenKeyRow{"D", 2, false}, WrittenKeyRow{"D#", 3, false}, WrittenKeyRow{"Eb", 3, false},
        WrittenKeyRow{"E", 4, false}, WrittenKeyRow{"F", 5, false}, WrittenKeyRow{"F#", 6, false},
        WrittenKeyRow{"Gb", 6, false}, WrittenKeyRow{"G", 7, false}, WrittenKeyRow{"G#", 8, false},
        WrittenKeyRow{"Ab", 8, false}, WrittenKeyRow{"A", 9, false}, WrittenKeyRow{"A#", -2, false},
        WrittenKeyRow{"Bb", -2, false}, WrittenKeyRow{"H", -1, false},
        // Any letter case.
        WrittenKeyRow{"c", 0, false}, WrittenKeyRow{"bb", -2, false},
        WrittenKeyRow{"BB", -2, false}, WrittenKeyRow{"bB", -2, false},
        WrittenKeyRow{"eB", 3, false}, WrittenKeyRow{"h", -1, false},
        // The display's own forms.
        WrittenKeyRow{"A#/Bb", -2, false}, WrittenKeyRow{"a#/bb", -2, false},
        WrittenKeyRow{"F#/GB", 6, false}, WrittenKeyRow{"c#/db", 1, false},
        // The signs, U+266F and U+266D.
        WrittenKeyRow{"C\u266F", 1, false}, WrittenKeyRow{"D\u266D", 1, false},
        WrittenKeyRow{"B\u266D", -2, false}, WrittenKeyRow{"g\u266F", 8, false},
        WrittenKeyRow{"A\u266F/B\u266D", -2, false},
        // The sharps and flats as Danish musicians say them, in any case.
        WrittenKeyRow{"cis", 1, false}, WrittenKeyRow{"des", 1, false},
        WrittenKeyRow{"dis", 3, false}, WrittenKeyRow{"es", 3, false},
        WrittenKeyRow{"fis", 6, false}, WrittenKeyRow{"ges", 6, false},
        WrittenKeyRow{"gis", 8, false}, WrittenKeyRow{"as", 8, false},
        WrittenKeyRow{"ais", -2, false}, WrittenKeyRow{"Cis", 1, false},
        WrittenKeyRow{"ES", 3, false}, WrittenKeyRow{"gIS", 8, false},
        // Only those nine: no double sharps, no sharps of E and H, no flats
        // of C and F, and no sign after a spoken name.
        WrittenKeyRow{"eis", std::nullopt, false}, WrittenKeyRow{"his", std::nullopt, false},
        WrittenKeyRow{"ces", std::nullopt, false}, WrittenKeyRow{"fes", std::nullopt, false},
        WrittenKeyRow{"fis#", std::nullopt, false}, WrittenKeyRow{"cis/des", std::nullopt, false},
        WrittenKeyRow{"s", std::nullopt, false}, WrittenKeyRow{"is", std::nullopt, false},
        // A bare B: B flat to a Danish musician, H to many others.
        WrittenKeyRow{"B", std::nullopt, true}, WrittenKeyRow{"b", std::nullopt, true},
        // No key.
        WrittenKeyRow{"", std::nullopt, false}, WrittenKeyRow{" C", std::nullopt, false},
        WrittenKeyRow{"C ", std::nullopt, false}, WrittenKeyRow{"Cb", std::nullopt, false},
        WrittenKeyRow{"E#", std::nullopt, false}, WrittenKeyRow{"B#", std::nullopt, false},
        WrittenKeyRow{"Hb", std::nullopt, false}, WrittenKeyRow{"Bbb", std::nullopt, false},
        WrittenKeyRow{"Gb/F#", std::nullopt, false}, WrittenKeyRow{"A#/Ab", std::nullopt, false},
        WrittenKeyRow{"A#/", std::nullopt, false}, WrittenKeyRow{"/", std::nullopt, false},
        WrittenKeyRow{"\u266F", std::nullopt, false}, WrittenKeyRow{"Cisis", std::nullopt, false},
        WrittenKeyRow{"C\u266E", std::nullopt, false}, WrittenKeyRow{"0", std::nullopt, false}),
    [](const testing::TestParamInfo<WrittenKeyRow> &param) {
        return "row" + std::to_string(param.index);
    });

} // namespace
} // namespace harmovik
