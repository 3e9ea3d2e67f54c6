#include "core/temperaments.h"

#include "core/builtin_tunings.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace harmovik {
namespace {

const TemperamentDefinition &Temperament(std::string_view name) {
    const TemperamentDefinition *temperament = FindTemperament(name);
    if (!temperament)
        throw std::invalid_argument("no temperament " + std::string(name));
    return *temperament;
}

// --- Cents against the literature ----------------------------------------------

struct PublishedCents {
    const char *name;
    std::array<double, 12> cents; // C to H, above C
};

void PrintTo(const PublishedCents &c, std::ostream *os) {
    *os << c.name;
}

class TemperamentCentsTest : public ::testing::TestWithParam<PublishedCents> {};

TEST_P(TemperamentCentsTest, MatchThePublishedTableToAHundredthOfACent) {
    const PublishedCents &published = GetParam();
    const std::array<double, 12> cents = TemperamentCents(Temperament(published.name));
    for (std::size_t p = 0; p < 12; ++p)
        EXPECT_NEAR(cents[p], published.cents[p], 0.01) << "pitch class " << p;
}

// Sources, C to H in cents above C:
// - Quarter-comma meantone: worked out by hand from the published fifth of
//   696.578 cents (the encyclopedia article "Quarter-comma meantone"), up
//   eight fifths and down three; E is the pure 5/4, 386.314.
// - Sixth-comma meantone: worked out by hand from the published fifth
//   701.955 - 21.506 / 6 = 698.371 cents (the "1/6 syntonic comma meantone"
//   page of the xenharmonic wiki), up eight fifths and down three.
// - Werckmeister III: J. Monzo's Tonalsoft encyclopedia, "Werckmeister", the
//   table of the temperament as a chain of fifths (C# 90.225, G# 792.180 ...).
// - Kirnberger II: worked out by hand from its definition in Kirnberger, Die
//   Kunst des reinen Satzes (1771): D-A and A-E each half a syntonic comma
//   narrow (691.202 cents), F#-C# a schisma (1.954) narrow, the rest pure.
// - Kirnberger III, Vallotti and Kellner: the cents offsets from equal
//   temperament with C = 0 that Tunable's temperament pages publish to three
//   decimals (Kirnberger III: D -6.843, E -13.686, A -10.265 ...; Vallotti
//   relative to A: C +5.865, E -1.955 ...; "Kellner's Bach": D -5.474,
//   E -10.948, A -8.211, H -8.993 ...), added to 100 cents a semitone.
// - Young (1799) and Lehman (2005): worked out by hand from P / 6 = 3.910 and
//   P / 12 = 1.955 cents; Lehman's own offsets are checked below.
// - Pythagorean and 5-limit just intonation: the standard cents of their
//   ratios (2187/2048 = 113.685, 81/64 = 407.820, 16/15 = 111.731,
//   5/3 = 884.359 ...).
INSTANTIATE_TEST_SUITE_P(
    Literature, TemperamentCentsTest,
    ::testing::Values(PublishedCents{"meantone-quarter",
                                     {0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471,
                                      696.578, 772.627, 889.735, 1006.843, 1082.892}},
                      PublishedCents{"meantone-sixth",
                                     {0, 88.594, 196.741, 304.888, 393.482, 501.629, 590.224,
                                      698.371, 786.965, 895.112, 1003.259, 1091.853}},
                      PublishedCents{"werckmeister-3",
                                     {0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270,
                                      696.090, 792.180, 888.270, 996.090, 1092.180}},
                      PublishedCents{"kirnberger-2",
                                     {0, 90.225, 203.910, 294.135, 386.314, 498.045, 590.224,
                                      701.955, 792.180, 895.112, 996.090, 1088.269}},
                      PublishedCents{"kirnberger-3",
                                     {0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224,
                                      696.578, 792.180, 889.735, 996.090, 1088.269}},
                      PublishedCents{"vallotti",
                                     {0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180,
                                      698.045, 796.090, 894.135, 1000.000, 1090.225}},
                      PublishedCents{"young-1799",
                                     {0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270,
                                      698.045, 792.180, 894.135, 996.090, 1090.225}},
                      PublishedCents{"kellner",
                                     {0, 90.225, 194.526, 294.135, 389.052, 498.045, 588.270,
                                      697.263, 792.180, 891.789, 996.090, 1091.007}},
                      PublishedCents{"lehman",
                                     {0, 98.045, 196.090, 298.045, 392.180, 501.955, 596.090,
                                      698.045, 798.045, 894.135, 998.045, 1094.135}},
                      PublishedCents{"pythagorean-pure",
                                     {0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730,
                                      701.955, 815.640, 905.865, 996.090, 1109.775}},
                      PublishedCents{"just-5-limit",
                                     {0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224,
                                      701.955, 813.686, 884.359, 1017.596, 1088.269}}),
    [](const ::testing::TestParamInfo<PublishedCents> &param) {
        return testing::TestNameOf(param.param.name);
    });

// Lehman's own table, in cents from equal temperament with A at the same
// pitch, to a tenth of a cent, as he gives it for electronic tuning (his
// post to the Pianotech list of 8 February 2007, pointing to larips.com):
// A 0, Bb +3.9, H 0, C +5.9, C# +3.9, D +2, Eb +3.9, E -2, F +7.8, F# +2,
// G +3.9, G# +3.9.
TEST(TemperamentCents, LehmanAgreesWithTheAuthorsOffsetsFromEqualTemperament) {
    const std::vector<std::pair<std::string_view, std::array<double, 12>>> tables = {
        {"lehman", {5.9, 3.9, 2.0, 3.9, -2.0, 7.8, 2.0, 3.9, 3.9, 0, 3.9, 0}},
    };
    for (const auto &[name, offsets] : tables) {
        const std::array<double, 12> cents = TemperamentCents(Temperament(name));
        for (std::size_t p = 0; p < 12; ++p) {
            const double fromEqual = cents[p] - cents[9] - 100.0 * (static_cast<double>(p) - 9);
            EXPECT_NEAR(fromEqual, offsets[p], 0.05) << name << " pitch class " << p;
        }
    }
}

// --- The definitions themselves ---------------------------------------------------

struct Sum {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    void add(const Fraction &f) {
        numerator = numerator * f.denominator + f.numerator * denominator;
        denominator *= f.denominator;
        const std::int64_t g = std::gcd(numerator, denominator);
        numerator /= g == 0 ? 1 : g;
        denominator /= g == 0 ? 1 : g;
    }
};

// The circle closes on C only when its twelve fifths together are narrowed
// by exactly one Pythagorean comma and no syntonic comma: checked on the
// table of fractions as written, with no cents involved.
TEST(HistoricalTemperaments, EveryCircleOfFifthsIsNarrowedByExactlyOnePythagoreanComma) {
    int withFifths = 0;
    for (const TemperamentDefinition &temperament : HistoricalTemperaments()) {
        EXPECT_NE(temperament.fifths.has_value(), temperament.ratios.has_value())
            << temperament.name;
        if (!temperament.fifths)
            continue;
        ++withFifths;
        Sum p;
        Sum s;
        for (const Tempering &fifth : *temperament.fifths) {
            ASSERT_GT(fifth.ofPythagorean.denominator, 0);
            ASSERT_GT(fifth.ofSyntonic.denominator, 0);
            p.add(fifth.ofPythagorean);
            s.add(fifth.ofSyntonic);
        }
        EXPECT_EQ(p.numerator, 1) << temperament.name;
        EXPECT_EQ(p.denominator, 1) << temperament.name;
        EXPECT_EQ(s.numerator, 0) << temperament.name;
    }
    EXPECT_EQ(withFifths, 9);
}

TEST(HistoricalTemperaments, HaveTheNamesAndTitlesOfTheList) {
    const std::vector<std::pair<std::string_view, std::string_view>> expected = {
        {"meantone-quarter", "Middeltone, 1/4 komma"},
        {"meantone-sixth", "Middeltone, 1/6 komma"},
        {"werckmeister-3", "Werckmeister III (1691)"},
        {"kirnberger-2", "Kirnberger II (1771)"},
        {"kirnberger-3", "Kirnberger III (1779)"},
        {"vallotti", "Vallotti"},
        {"young-1799", "Young (1799)"},
        {"kellner", "Kellner (1977)"},
        {"lehman", "Lehman (2005)"},
        {"pythagorean-pure", "Pytagoræisk, rene kvinter"},
        {"just-5-limit", "Ren stemning, 5-grænse"},
    };
    const auto all = HistoricalTemperaments();
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, expected[i].first);
        EXPECT_EQ(all[i].title, expected[i].second);
        EXPECT_EQ(FindTemperament(expected[i].first), &all[i]);
    }
    EXPECT_EQ(FindTemperament("werckmeister-3-440"), nullptr);
    EXPECT_EQ(FindTemperament(""), nullptr);
}

// --- Tenths at 440 and 415 ---------------------------------------------------------

struct TenthsCase {
    const char *name;
    Tenths pitchA;
    MiddleOctave tenths;
};

void PrintTo(const TenthsCase &c, std::ostream *os) {
    *os << c.name << " at " << c.pitchA;
}

class TemperamentTenthsTest : public ::testing::TestWithParam<TenthsCase> {};

TEST_P(TemperamentTenthsTest, GiveTheMiddleOctave) {
    const TenthsCase &c = GetParam();
    EXPECT_EQ(TemperamentMiddleOctave(Temperament(c.name), c.pitchA), c.tenths);
}

// - Werckmeister III, Vallotti and Kirnberger III at 440: the frequencies
//   Tunable's temperament pages publish for A4 = 440 Hz (Werckmeister III:
//   263.405, 277.496, 294.329, ... 495.000 Hz), rounded to tenths.
// - The two ratio-defined tunings, worked out by hand in fractions: at 440,
//   note p of just-5-limit is 4400 * r_p * 3 / 5 = 2640 * r_p, so F# is
//   2640 * 45/32 = 3712.5, a tie that goes to the even 3712; at 415 it is
//   2490 * r_p, E = 2490 * 5/4 = 3112.5 -> 3112, D 2801.25 -> 2801, F#
//   3501.5625 -> 3502, H 4668.75 -> 4669. Pythagorean at 440 is
//   4400 * 16/27 * r_p: F# = 4400 * 27/32 = 3712.5 -> 3712, E = 3300.
// - Werckmeister III at 415: A-E is a pure fifth, so E = 4150 * 3/4 =
//   3112.5 exactly, a tie too (-> 3112); the rest worked out from its
//   published cents.
INSTANTIATE_TEST_SUITE_P(
    PublishedAndByHand, TemperamentTenthsTest,
    ::testing::Values(
        TenthsCase{"werckmeister-3",
                   4400,
                   {2634, 2775, 2943, 3122, 3300, 3512, 3700, 3938, 4162, 4400, 4683, 4950}},
        TenthsCase{"vallotti",
                   4400,
                   {2625, 2772, 2940, 3118, 3293, 3508, 3696, 3929, 4158, 4400, 4677, 4928}},
        TenthsCase{"kirnberger-3",
                   4400,
                   {2632, 2773, 2942, 3119, 3290, 3509, 3701, 3935, 4159, 4400, 4679, 4935}},
        TenthsCase{"just-5-limit",
                   4400,
                   {2640, 2816, 2970, 3168, 3300, 3520, 3712, 3960, 4224, 4400, 4752, 4950}},
        TenthsCase{"just-5-limit",
                   4150,
                   {2490, 2656, 2801, 2988, 3112, 3320, 3502, 3735, 3984, 4150, 4482, 4669}},
        TenthsCase{"pythagorean-pure",
                   4400,
                   {2607, 2784, 2933, 3090, 3300, 3477, 3712, 3911, 4177, 4400, 4635, 4950}},
        TenthsCase{"werckmeister-3",
                   4150,
                   {2484, 2617, 2776, 2944, 3112, 3313, 3490, 3714, 3926, 4150, 4417, 4669}}));

TEST(TemperamentMiddleOctave, RefusesAPitchThatIsNotPositive) {
    EXPECT_THROW(TemperamentMiddleOctave(Temperament("kellner"), 0), std::invalid_argument);
    EXPECT_THROW(TemperamentMiddleOctave(Temperament("just-5-limit"), -4400),
                 std::invalid_argument);
}

// --- By name, beside the built-in tunings ----------------------------------------------

TEST(FindNamedTuning, FindsTheBuiltInsAsTheyLoadAndTheLibraryAtBothPitches) {
    const std::optional<NamedTuning> equal = FindNamedTuning("equal-415");
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->name, "Ligesvævende stemning");
    EXPECT_EQ(TableFromMiddleOctave(equal->middleOctave), *BuiltinTuningTable("equal-415"));

    const std::optional<NamedTuning> just = FindNamedTuning("just-5-limit-440");
    ASSERT_TRUE(just);
    EXPECT_EQ(just->name, "Ren stemning, 5-grænse");
    EXPECT_EQ(just->middleOctave[9], 4400);
    EXPECT_EQ(just->middleOctave[6], 3712); // the tie

    const std::optional<NamedTuning> werckmeister = FindNamedTuning("werckmeister-3-415");
    ASSERT_TRUE(werckmeister);
    EXPECT_EQ(werckmeister->name, "Werckmeister III (1691)");
    EXPECT_EQ(werckmeister->middleOctave[9], 4150);
    EXPECT_EQ(werckmeister->middleOctave[4], 3112);

    for (std::string_view unknown :
         {"werckmeister-3", "werckmeister-3-442", "equal", "", "Vallotti-440"})
        EXPECT_FALSE(FindNamedTuning(unknown)) << unknown;
}

TEST(TuningList, ListsTheEightBuiltInsThenEveryTemperamentAtBothPitches) {
    const std::vector<TuningListEntry> list = TuningList();
    ASSERT_EQ(list.size(), 8u + 22u);
    for (std::size_t i = 0; i < kBuiltinTuningNames.size(); ++i)
        EXPECT_EQ(list[i].name, kBuiltinTuningNames[i]);
    EXPECT_EQ(list[2].title, "Ren stemning, A = 440 Hz");
    EXPECT_EQ(list[8].name, "meantone-quarter-440");
    EXPECT_EQ(list[8].title, "Middeltone, 1/4 komma, A = 440 Hz");
    EXPECT_EQ(list[13].name, "werckmeister-3-415");
    EXPECT_EQ(list[13].title, "Werckmeister III (1691), A = 415 Hz");
    EXPECT_EQ(list.back().name, "just-5-limit-415");

    std::set<std::string> names;
    for (const TuningListEntry &entry : list) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_TRUE(FindNamedTuning(entry.name)) << entry.name;
    }

    const std::string text = TuningListText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
    EXPECT_EQ(text.rfind("equal-440             Ligesvævende stemning, A = 440 Hz\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\nkellner-415           Kellner (1977), A = 415 Hz\n"), std::string::npos);
}

} // namespace
} // namespace harmovik
