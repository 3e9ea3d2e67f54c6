#include "core/text.h"

#include "core/note_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace harmovik {
namespace {

TEST(Trimming, SpacesAndBlanksAtTheEndsOnly) {
    struct Case {
        std::string text, spaces, blanks;
    };
    for (const Case &c : {
             Case{"    C ", "C", "C"},
             Case{"  A#/Bb", "A#/Bb", "A#/Bb"},
             Case{" \tWerckmeister III  \r", "\tWerckmeister III  \r", "Werckmeister III"},
             Case{"a b", "a b", "a b"},
             Case{"   ", "", ""},
             Case{"", "", ""},
             Case{"\t", "\t", ""},
         }) {
        EXPECT_EQ(TrimSpaces(c.text), c.spaces) << '"' << c.text << '"';
        EXPECT_EQ(TrimBlanks(c.text), c.blanks) << '"' << c.text << '"';
    }
}

TEST(FirstWord, StopsAtTheFirstBlankAfterIt) {
    struct Case {
        std::string line, word;
    };
    for (const Case &c : {
             Case{"701.955 ! the fifth", "701.955"},
             Case{"\t 3/2\r", "3/2"},
             Case{"12", "12"},
             Case{" \t ", ""},
             Case{"", ""},
         })
        EXPECT_EQ(FirstWord(c.line), c.word) << '"' << c.line << '"';
}

TEST(ParseDigits, DigitsOnlyUpToTheLimit) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::string text;
        std::uint64_t limit;
        DigitsResult result;
        std::uint64_t value; // when Ok
    };
    for (const Case &c : {
             Case{"0", 127, DigitsResult::Ok, 0},
             Case{"007", 127, DigitsResult::Ok, 7},
             Case{"127", 127, DigitsResult::Ok, 127},
             Case{"128", 127, DigitsResult::TooLarge, 0},
             Case{"1000", 127, DigitsResult::TooLarge, 0},
             Case{"2147483647", 2147483647, DigitsResult::Ok, 2147483647},
             Case{"2147483648", 2147483647, DigitsResult::TooLarge, 0},
             Case{"18446744073709551615", kMax, DigitsResult::Ok, kMax},
             Case{"18446744073709551616", kMax, DigitsResult::TooLarge, 0},
             Case{"99999999999999999999999999", kMax, DigitsResult::TooLarge, 0},
             Case{"5", 4, DigitsResult::TooLarge, 0},
             Case{"", 127, DigitsResult::NotDigits, 0},
             Case{"-1", 127, DigitsResult::NotDigits, 0},
             Case{"+1", 127, DigitsResult::NotDigits, 0},
             Case{" 1", 127, DigitsResult::NotDigits, 0},
             Case{"1.0", 127, DigitsResult::NotDigits, 0},
             Case{"99999999999999999999999x", kMax, DigitsResult::NotDigits, 0},
         }) {
        std::uint64_t value = 12345;
        EXPECT_EQ(ParseDigits(c.text, c.limit, value), c.result) << '"' << c.text << '"';
        EXPECT_EQ(value, c.result == DigitsResult::Ok ? c.value : 12345u)
            << '"' << c.text << "\": the value is set only when read";
        EXPECT_EQ(IsAllDigits(c.text), c.result != DigitsResult::NotDigits) << c.text;
    }
}

TEST(NoteName, TheWindowsNamesAndNoOthers) {
    EXPECT_EQ(NoteName(0), "C");
    EXPECT_EQ(NoteName(1), "C#/Db");
    EXPECT_EQ(NoteName(10), "A#/Bb");
    EXPECT_EQ(NoteName(11), "H");
    EXPECT_THROW(NoteName(-1), std::out_of_range);
    EXPECT_THROW(NoteName(12), std::out_of_range);
}

} // namespace
} // namespace harmovik
