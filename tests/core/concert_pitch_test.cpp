#include "core/concert_pitch.h"

#include "core/builtin_tunings.h"
#include "support/case_names.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace harmovik {
namespace {

using testing::kJust440;
using testing::kPythagorean440;
using testing::kWellTempered415;

struct RescaleCase {
    const char *label;
    MiddleOctave base;
    Tenths pitchA;
    // RoundHalfEven(base[p] * pitchA / base[9]), worked out on paper.
    MiddleOctave expected;
};

void PrintTo(const RescaleCase &c, std::ostream *out) {
    *out << c.label;
}

class Rescale : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(Rescale, MultipliesEveryNoteAndRoundsHalfToEven) {
    EXPECT_EQ(RescaleToConcertPitch(GetParam().base, GetParam().pitchA), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Rescale,
    ::testing::Values(
        // 2637 * 442 / 440 = 2648.99, 4945 * 442 / 440 = 4967.48.
        RescaleCase{"Just440To442",
                    kJust440,
                    4420,
                    {2649, 2795, 2980, 3179, 3311, 3533, 3726, 3974, 4140, 4420, 4710, 4967}},
        // 4636 * 415 / 440 = 4372.59: one tenth above the 415 button's A#/Bb.
        RescaleCase{"Pythagorean440To415",
                    kPythagorean440,
                    4150,
                    {2459, 2626, 2766, 2914, 3112, 3282, 3501, 3689, 3940, 4150, 4373, 4669}},
        RescaleCase{"WellTempered415To443",
                    kWellTempered415,
                    4430,
                    {2640, 2789, 2961, 3137, 3317, 3523, 3719, 3958, 4183, 4430, 4700, 4965}},
        // A = 2 moved to 3: every odd note lands on an exact half, which goes
        // to the even neighbour, below zero too.
        RescaleCase{"ExactHalves",
                    {1, 3, 5, -1, -3, 7, 0, 2, 4, 2, -5, 9},
                    3,
                    {2, 4, 8, -2, -4, 10, 0, 3, 6, 3, -8, 14}}),
    [](const auto &param) { return std::string(param.param.label); });

class EveryBuiltin : public ::testing::TestWithParam<std::string_view> {};

TEST_P(EveryBuiltin, ALandsExactlyAndAMoveUpComesBackExactly) {
    const MiddleOctave base = BuiltinTuningTable(GetParam())->middleOctave();
    for (const Tenths pitch :
         {Tenths{1000}, Tenths{4320}, Tenths{4420}, Tenths{4430}, Tenths{10000}}) {
        const MiddleOctave moved = RescaleToConcertPitch(base, pitch);
        EXPECT_EQ(moved[9], pitch);
        // Moving up spreads the notes further apart than a tenth, so moving
        // back finds each one again.
        if (pitch > base[9]) {
            EXPECT_EQ(RescaleToConcertPitch(moved, base[9]), base) << pitch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tunings, EveryBuiltin, ::testing::ValuesIn(kBuiltinTuningNames),
                         [](const auto &param) { return testing::TestNameOf(param.param); });

TEST(RescaleToConcertPitch, RefusesWhatCannotBeMoved) {
    // Four times a middle-octave note must fit 32 bits (2^31 - 1 = 2147483647):
    // 536870911 * 4 = 2147483644 does, 536870912 * 4 does not; downwards
    // -536870912 * 4 = -2^31 is the last that does.
    MiddleOctave zeroA = kJust440;
    zeroA[9] = 0;
    MiddleOctave negativeA = kJust440;
    negativeA[9] = -4400;
    MiddleOctave highest = kJust440;
    highest[0] = 536870911;
    MiddleOctave lowest = kJust440;
    lowest[11] = -536870912;
    MiddleOctave aboveHighest = kJust440;
    aboveHighest[0] = 536870912;
    MiddleOctave belowLowest = kJust440;
    belowLowest[11] = -536870913;
    // C at a tenth, A at 440 Hz: at A = 100 Hz C would be 0.227 tenths, and
    // two tenths 0.45; three tenths become 0.68, one tenth.
    MiddleOctave tenthC = kJust440;
    tenthC[0] = 1;
    MiddleOctave twoTenthsC = kJust440;
    twoTenthsC[0] = 2;
    MiddleOctave threeTenthsC = kJust440;
    threeTenthsC[0] = 3;
    struct Case {
        const char *label;
        MiddleOctave base;
        Tenths pitch;
        ConcertPitchReason reason;
    };
    using enum ConcertPitchReason;
    for (const Case &c : {
             Case{"A of the tuning zero", zeroA, 4420, ANotPositive},
             Case{"A of the tuning negative", negativeA, 4420, ANotPositive},
             Case{"pitch zero", kJust440, 0, PitchNotPositive},
             Case{"pitch negative", kJust440, -4420, PitchNotPositive},
             Case{"a note above the range", highest, 4401, NoteOutsideTable},
             Case{"a note below the range", lowest, 4401, NoteOutsideTable},
             Case{"a note whose octaves overflow, at its own pitch", aboveHighest, 4400,
                  NoteOutsideTable},
             Case{"a note whose octaves underflow, at its own pitch", belowLowest, 4400,
                  NoteOutsideTable},
             Case{"a positive note rounded to zero", tenthC, 1000, NoteOutsideTable},
             Case{"a positive note rounded to zero from two tenths", twoTenthsC, 1000,
                  NoteOutsideTable},
         }) {
        SCOPED_TRACE(c.label);
        try {
            (void)RescaleToConcertPitch(c.base, c.pitch);
            ADD_FAILURE() << "no ConcertPitchError";
        } catch (const ConcertPitchError &error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }

    // At the tuning's own pitch even the range's ends stay.
    EXPECT_EQ(RescaleToConcertPitch(highest, 4400), highest);
    EXPECT_EQ(RescaleToConcertPitch(lowest, 4400), lowest);
    EXPECT_EQ(RescaleToConcertPitch(threeTenthsC, 1000)[0], 1);
    // A note at zero, or a negative one that rounds to it, is no positive
    // note turned silent: the boxes allow both.
    MiddleOctave zeroAndNegative = kJust440;
    zeroAndNegative[0] = 0;
    zeroAndNegative[1] = -1;
    const MiddleOctave moved = RescaleToConcertPitch(zeroAndNegative, 1000);
    EXPECT_EQ(moved[0], 0);
    EXPECT_EQ(moved[1], 0);
}

} // namespace
} // namespace harmovik
