#include "core/blind_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <stdexcept>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using enum BlindChoice;

// Row 10 of Pascal's triangle, 1 10 45 120 210 252 210 120 45 10 1, summed
// from the top: the ways of at least k right out of 10, over 2^10 = 1024,
// and that as a percentage to one decimal; then the exact 95 % interval of
// the proportion right from published tables of the Clopper-Pearson bounds
// for n = 10, in whole per cent.
struct ChanceRow {
    int correct;
    int ways; // of 1024
    const char *line;
};

class ChanceOfTen : public testing::TestWithParam<ChanceRow> {};

TEST_P(ChanceOfTen, MatchesTheBinomialTable) {
    const ChanceRow &row = GetParam();
    EXPECT_DOUBLE_EQ(ChanceByGuessing(row.correct, 10), row.ways / 1024.0);
    EXPECT_EQ(BlindResultLine(row.correct, 10), row.line);
}

INSTANTIATE_TEST_SUITE_P(
    BlindTest, ChanceOfTen,
    testing::Values(
        ChanceRow{0, 1024, "0 af 10 rigtige – 100,0 % sandsynlighed ved gæt; 95 %-interval 0–31 %"},
        ChanceRow{1, 1023, "1 af 10 rigtige – 99,9 % sandsynlighed ved gæt; 95 %-interval 0–45 %"},
        ChanceRow{2, 1013, "2 af 10 rigtige – 98,9 % sandsynlighed ved gæt; 95 %-interval 3–56 %"},
        ChanceRow{3, 968, "3 af 10 rigtige – 94,5 % sandsynlighed ved gæt; 95 %-interval 7–65 %"},
        ChanceRow{4, 848, "4 af 10 rigtige – 82,8 % sandsynlighed ved gæt; 95 %-interval 12–74 %"},
        ChanceRow{5, 638, "5 af 10 rigtige – 62,3 % sandsynlighed ved gæt; 95 %-interval 19–81 %"},
        ChanceRow{6, 386, "6 af 10 rigtige – 37,7 % sandsynlighed ved gæt; 95 %-interval 26–88 %"},
        ChanceRow{7, 176, "7 af 10 rigtige – 17,2 % sandsynlighed ved gæt; 95 %-interval 35–93 %"},
        ChanceRow{8, 56, "8 af 10 rigtige – 5,5 % sandsynlighed ved gæt; 95 %-interval 44–97 %"},
        ChanceRow{9, 11, "9 af 10 rigtige – 1,1 % sandsynlighed ved gæt; 95 %-interval 55–100 %"},
        ChanceRow{10, 1, "10 af 10 rigtige – 0,1 % sandsynlighed ved gæt; 95 %-interval 69–100 %"}),
    [](const testing::TestParamInfo<ChanceRow> &p) {
        return std::to_string(p.param.correct) + "Of10";
    });

// Other counts, and exact halves of a tenth, which round to the even tenth
// as every rounding in the program does.
TEST(BlindResultLine, OtherTrialCountsAndHalves) {
    // 6 of 32: 18.75 % exactly, 26 of 32: 81.25 %.
    EXPECT_EQ(BlindResultLine(4, 5),
              "4 af 5 rigtige – 18,8 % sandsynlighed ved gæt; 95 %-interval 28–99 %");
    EXPECT_EQ(BlindResultLine(2, 5),
              "2 af 5 rigtige – 81,2 % sandsynlighed ved gæt; 95 %-interval 5–85 %");
    // 1 of 32 = 3.125 %.
    EXPECT_EQ(BlindResultLine(5, 5),
              "5 af 5 rigtige – 3,1 % sandsynlighed ved gæt; 95 %-interval 48–100 %");
    // C(20,15..20) = 15504 + 4845 + 1140 + 190 + 20 + 1 = 21700 of 1048576.
    EXPECT_EQ(BlindResultLine(15, 20),
              "15 af 20 rigtige – 2,1 % sandsynlighed ved gæt; 95 %-interval 51–91 %");
    EXPECT_DOUBLE_EQ(ChanceByGuessing(15, 20), 21700.0 / 1048576.0);
    // 1 of 2^50: far below a tenth of a percent.
    EXPECT_EQ(BlindResultLine(50, 50),
              "50 af 50 rigtige – 0,0 % sandsynlighed ved gæt; 95 %-interval 93–100 %");
    // C(50,25) = 126410606437752; at least 25 of 50 is (2^50 + C(50,25)) / 2^51.
    EXPECT_DOUBLE_EQ(ChanceByGuessing(25, 50),
                     (1125899906842624.0 + 126410606437752.0) / 2251799813685248.0);
    EXPECT_THROW(BlindResultLine(11, 10), std::invalid_argument);
    EXPECT_THROW(BlindResultLine(-1, 10), std::invalid_argument);
}

// Exact 95 % bounds as published tables of the Clopper-Pearson interval give
// them, to four decimals; those for none and all right also in closed form,
// 1 - 0.025^(1/n) and 0.025^(1/n).
struct IntervalRow {
    int correct;
    int trials;
    double lower;
    double upper;
};

class PublishedIntervals : public testing::TestWithParam<IntervalRow> {};

TEST_P(PublishedIntervals, MatchToFourDecimals) {
    const IntervalRow &row = GetParam();
    const ProportionInterval interval = ClopperPearson95(row.correct, row.trials);
    EXPECT_NEAR(interval.lower, row.lower, 0.00005);
    EXPECT_NEAR(interval.upper, row.upper, 0.00005);
}

INSTANTIATE_TEST_SUITE_P(
    BlindTest, PublishedIntervals,
    testing::Values(IntervalRow{8, 10, 0.4439, 0.9748}, IntervalRow{10, 10, 0.6915, 1.0},
                    IntervalRow{0, 10, 0.0, 0.3085}, IntervalRow{1, 10, 0.0025, 0.4450},
                    IntervalRow{5, 10, 0.1871, 0.8129}, IntervalRow{7, 10, 0.3475, 0.9333},
                    IntervalRow{9, 10, 0.5550, 0.9975}, IntervalRow{4, 5, 0.2836, 0.9949},
                    IntervalRow{5, 5, 0.4782, 1.0}, IntervalRow{10, 20, 0.2720, 0.7280},
                    IntervalRow{15, 20, 0.5090, 0.9134}, IntervalRow{25, 50, 0.3553, 0.6447},
                    IntervalRow{50, 50, 0.9289, 1.0}, IntervalRow{0, 50, 0.0, 0.0711}),
    [](const testing::TestParamInfo<IntervalRow> &p) {
        return std::to_string(p.param.correct) + "Of" + std::to_string(p.param.trials);
    });

TEST(ClopperPearson95, RefusesScoresThatCannotBe) {
    EXPECT_THROW(ClopperPearson95(0, 0), std::invalid_argument);
    EXPECT_THROW(ClopperPearson95(6, 5), std::invalid_argument);
    EXPECT_THROW(ClopperPearson95(-1, 5), std::invalid_argument);
    EXPECT_THROW(ClopperPearson95(1, 51), std::invalid_argument);
}

// A picker that hands out a fixed sequence.
BlindPicker Scripted(std::vector<BlindChoice> choices) {
    return
        [choices, next = std::size_t{0}]() mutable { return choices.at(next++ % choices.size()); };
}

TEST(BlindTest, XIsWhatThePickerChoseAndAnswersAreScored) {
    BlindTest test(5, Scripted({A, B, B, A, B}));
    EXPECT_EQ(test.trialCount(), 5);
    const std::vector<BlindChoice> answers = {A, A, B, B, B};
    const std::vector<bool> right = {true, false, true, false, true};
    const std::vector<BlindChoice> hidden = {A, B, B, A, B};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_FALSE(test.finished());
        EXPECT_EQ(test.current(), static_cast<int>(i));
        EXPECT_EQ(test.hidden(), hidden[i]);
        EXPECT_EQ(test.answer(answers[i]), right[i]) << "trial " << i;
    }
    EXPECT_TRUE(test.finished());
    EXPECT_EQ(test.correctCount(), 3);
    EXPECT_EQ(test.trials()[1], (BlindTrial{B, A, std::nullopt}));
    EXPECT_FALSE(test.trials()[1].correct());
    EXPECT_THROW(test.answer(A), std::logic_error);
    EXPECT_THROW((void)test.hidden(), std::logic_error);
}

TEST(BlindTest, AllowsFiveToFiftyTrials) {
    EXPECT_EQ(BlindTest::kDefaultTrials, 10);
    for (int count : {4, 51, 0, -1})
        EXPECT_THROW(BlindTest(count, SeededPicker(1)), std::invalid_argument) << count;
    for (int count : {5, 10, 50})
        EXPECT_EQ(BlindTest(count, SeededPicker(1)).trialCount(), count);
    // Unanswered trials count as wrong, not right.
    EXPECT_EQ(BlindTest(5, Scripted({A})).correctCount(), 0);
}

std::vector<BlindChoice> Draw(const BlindPicker &pick, int count) {
    std::vector<BlindChoice> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(pick());
    return drawn;
}

TEST(BlindTest, ASeededTestDrawsWhatItsSeedDraws) {
    const BlindTest test(50, std::uint64_t{1234});
    EXPECT_EQ(test.seed(), std::uint64_t{1234});
    const std::vector<BlindChoice> drawn = Draw(SeededPicker(1234), 50);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(test.trials()[i].hidden, drawn[i]) << "trial " << i;
    EXPECT_FALSE(BlindTest(5, Scripted({A})).seed().has_value());
}

TEST(BlindTrialsCsv, OneRowPerAnsweredTrialWithItsSecondsAndTheSeed) {
    BlindTest test(5, std::uint64_t{77});
    const std::vector<BlindChoice> hidden = Draw(SeededPicker(77), 5);
    const auto other = [](BlindChoice c) { return c == A ? B : A; };
    const auto letter = [](BlindChoice c) { return c == A ? std::string("A") : std::string("B"); };
    // Right in 3.44 s; wrong in 0.05 s (rounds up to 0.1); right unheard;
    // two left open.
    test.answer(hidden[0], 3440);
    test.answer(other(hidden[1]), 50);
    test.answer(hidden[2]);
    const std::string expected = "trial,x,answer,right,seconds,seed\n"
                                 "1," +
                                 letter(hidden[0]) + "," + letter(hidden[0]) +
                                 ",1,3.4,77\n"
                                 "2," +
                                 letter(hidden[1]) + "," + letter(other(hidden[1])) +
                                 ",0,0.1,77\n"
                                 "3," +
                                 letter(hidden[2]) + "," + letter(hidden[2]) + ",1,,77\n";
    EXPECT_EQ(BlindTrialsCsv(test), expected);
    EXPECT_EQ(test.trials()[0].listenedMs, std::int64_t{3440});

    // Long listening: 83.95 s is 84.0; a test without a seed leaves it empty.
    BlindTest scripted(5, Scripted({B}));
    scripted.answer(A, 83950);
    EXPECT_EQ(BlindTrialsCsv(scripted), "trial,x,answer,right,seconds,seed\n1,B,A,0,84.0,\n");
    EXPECT_EQ(BlindTrialsCsv(BlindTest(5, Scripted({B}))), "trial,x,answer,right,seconds,seed\n");
}

TEST(BlindPractice, TellsEachAnswerAndDrawsTheNextFromItsSeed) {
    BlindPractice practice(99);
    const std::vector<BlindChoice> drawn = Draw(SeededPicker(99), 60);
    // Goes on past any trial count.
    for (std::size_t round = 0; round < drawn.size(); ++round) {
        EXPECT_EQ(practice.hidden(), drawn[round]) << round;
        const BlindChoice said = round % 3 == 0 ? A : B;
        const BlindTrial told = practice.answer(said);
        EXPECT_EQ(told.hidden, drawn[round]);
        EXPECT_EQ(told.answer, said);
        EXPECT_EQ(told.correct(), said == drawn[round]);
    }
    EXPECT_EQ(practice.answered(), 60);
}

TEST(BlindPicker, SeededRepeatsFreshDiffersBothAreFair) {
    EXPECT_EQ(Draw(SeededPicker(42), 50), Draw(SeededPicker(42), 50));
    EXPECT_NE(Draw(SeededPicker(42), 50), Draw(SeededPicker(43), 50));
    // Two fresh runs agree in all 50 trials once in 2^50.
    EXPECT_NE(Draw(FreshPicker(), 50), Draw(FreshPicker(), 50));
    // A fair coin gives 500 +- 16 Bs in 1000; 440..560 is 3.8 standard deviations.
    for (const BlindPicker &pick : {SeededPicker(7), FreshPicker()}) {
        const auto drawn = Draw(pick, 1000);
        const auto bs = std::count(drawn.begin(), drawn.end(), B);
        EXPECT_GT(bs, 440);
        EXPECT_LT(bs, 560);
    }
}

} // namespace
} // namespace harmovik
