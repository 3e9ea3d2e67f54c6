// The arithmetic of Scala pitches: exact ratios while they fit 64 bits,
// cents always, and terms of any length.
#include "core/scala_ratio.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace harmovik {
namespace {

TEST(PitchOfDecimalTerms, IsExactWhileTheTermsFitAndPreciseBeyond) {
    const struct {
        const char *num;
        const char *den;
        std::optional<ScalaRatio> ratio;
        double cents;
        double tolerance;
    } cases[] = {
        {"5", "4", ScalaRatio{5, 4}, 386.3137138648348, 1e-12},
        {"000010", "20", ScalaRatio{1, 2}, -1200.0, 1e-12},
        {"18446744073709551615", "1", ScalaRatio{18446744073709551615u, 1}, 76800.0, 1e-9},
        // Common trailing zeros are taken off before the terms are judged.
        {"20000000000000000000000", "10000000000000000000000", ScalaRatio{2, 1}, 1200.0, 1e-12},
        // 2^64 and 3^41 / 2^64: no longer 64-bit terms.
        {"18446744073709551616", "1", std::nullopt, 76800.0, 1e-9},
        {"36472996377170786403", "18446744073709551616", std::nullopt, 1180.1550354808841, 1e-9},
        // 2^68 / 2^67, and a ratio just above 1 by 10^-23.
        {"295147905179352825856", "147573952589676412928", std::nullopt, 1200.0, 1e-9},
        {"100000000000000000000001", "100000000000000000000000", std::nullopt, 0.0, 1e-9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.num) + "/" + c.den);
        const ScalaPitch pitch = PitchOfDecimalTerms(c.num, c.den);
        EXPECT_EQ(pitch.ratio, c.ratio);
        EXPECT_NEAR(static_cast<double>(pitch.cents), c.cents, c.tolerance);
    }
    // 10^399 / 3.
    const ScalaPitch huge = PitchOfDecimalTerms("1" + std::string(399, '0'), "3");
    EXPECT_EQ(huge.ratio, std::nullopt);
    EXPECT_NEAR(static_cast<double>(huge.cents), 1588637.2168312037, 1e-6);
}

TEST(ScalaPitch, PowersKeepTheRatioWhileItFits) {
    const ScalaPitch fifth = PitchOfRatio({3, 2});
    EXPECT_EQ(Power(fifth, -3).ratio, (ScalaRatio{8, 27}));
    EXPECT_EQ(Power(fifth, 0).ratio, (ScalaRatio{1, 1}));
    EXPECT_EQ(Power(fifth, 40).ratio, (ScalaRatio{12157665459056928801u, 1099511627776u}));
    const ScalaPitch far = Power(fifth, 41);
    EXPECT_EQ(far.ratio, std::nullopt); // 3^41 does not fit
    EXPECT_NEAR(static_cast<double>(far.cents), 41 * 701.9550008653874, 1e-9);
    EXPECT_EQ(Multiply(fifth, Invert(fifth)).ratio, (ScalaRatio{1, 1}));
}

TEST(ScalaPitch, AnOctaveIsExactly2Over1OrWithinABillionthOfACent) {
    EXPECT_TRUE(IsOctave(PitchOfRatio({2, 1})));
    EXPECT_FALSE(IsOctave(PitchOfRatio({2000000001, 1000000000})));
    EXPECT_TRUE(IsOctave(PitchOfCents(1200.0L)));
    EXPECT_TRUE(IsOctave(PitchOfCents(1200.0000000001L)));
    EXPECT_FALSE(IsOctave(PitchOfCents(1200.00000001L)));
}

TEST(NearestWhole, RoundsHalvesToEven) {
    const struct {
        ScalaRatio ratio;
        std::uint64_t whole;
    } cases[] = {{{5, 2}, 2}, {{7, 2}, 4},      {{10, 3}, 3},    {{11, 3}, 4},
                 {{1, 3}, 0}, {{1485, 2}, 742}, {{1487, 2}, 744}};
    for (const auto &c : cases)
        EXPECT_EQ(NearestWhole(c.ratio), c.whole) << c.ratio.num << "/" << c.ratio.den;
}

} // namespace
} // namespace harmovik
