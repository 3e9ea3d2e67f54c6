// The held-tone generator: smooth changes (a retune keeps the phase, fades
// have no click), the loudness of the volume bar, and the full timbre's
// spectrum, measured with a windowed single-frequency DFT (Goertzel).

#include "core/sound.h"
#include "core/tone_generator.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using Samples = std::vector<float>;
using Bytes = std::vector<std::uint8_t>;

// Equal temperament at A = 440 Hz as the frequency table holds it (tenths).
constexpr double kC = 261.6, kE = 329.6, kG = 392.0, kC5 = 523.2;
// Just intonation at A = 440 Hz from the same table: C 263.7, E 329.6 (5/4
// of it), G 395.6 (3/2).
constexpr double kJustC = 263.7, kJustE = 329.6, kJustG = 395.6;

ToneSettings Held(const std::vector<double> &frequencies, Timbre timbre = Timbre::Full,
                  int volume = 60) {
    ToneSettings settings;
    settings.setFrequencies(frequencies);
    settings.volume = volume;
    settings.timbre = timbre;
    settings.holding = true;
    return settings;
}

Samples Render(ToneGenerator &generator, double seconds) {
    Samples out(static_cast<std::size_t>(std::lround(seconds * generator.sampleRate())));
    generator.render(out);
    return out;
}

// The largest sample-to-sample step within [begin, end).
double LargestStep(const Samples &s, std::size_t begin, std::size_t end) {
    double largest = 0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < std::min(end, s.size()); ++i)
        largest = std::max(largest, double(std::fabs(s[i] - s[i - 1])));
    return largest;
}

// The smallest root-mean-square level of the windows of `window` samples
// that begin within [begin, end).
double QuietestWindow(const Samples &s, std::size_t begin, std::size_t end, std::size_t window) {
    double quietest = 1e9;
    for (std::size_t from = begin; from < end && from + window <= s.size(); ++from) {
        double sum = 0;
        for (std::size_t i = from; i < from + window; ++i)
            sum += double(s[i]) * s[i];
        quietest = std::min(quietest, std::sqrt(sum / static_cast<double>(window)));
    }
    return quietest;
}

double Peak(const Samples &s, std::size_t begin, std::size_t end) {
    double peak = 0;
    for (std::size_t i = begin; i < std::min(end, s.size()); ++i)
        peak = std::max(peak, double(std::fabs(s[i])));
    return peak;
}

// Amplitude of the sinusoid at `hz` in s[begin, end), under a Hann window
// (so a line's neighbours leak little into it), scaled so that a steady
// sine of amplitude a reads a.
double LineAmplitude(const Samples &s, std::size_t begin, std::size_t end, double hz, int rate) {
    const double n = static_cast<double>(end - begin);
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - begin) / n);
        windowSum += window;
        const double s0 = window * s[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

// --- Retuning and changing the timbre while holding ------------------------

struct ChangeCase {
    const char *name;
    int rate;
    ToneSettings before, after;
};

void PrintTo(const ChangeCase &c, std::ostream *os) {
    *os << c.name;
}

class ToneChange : public ::testing::TestWithParam<ChangeCase> {};

// No jump at the switch: the largest step there is no larger than the
// steady tones' own, before and after. A restarted phase or a timbre
// swapped at once would jump by up to the whole swing.
TEST_P(ToneChange, IsNoLargerAStepThanTheSteadyTone) {
    const ChangeCase &c = GetParam();
    ToneGenerator generator(c.rate);
    generator.apply(c.before);
    Samples s = Render(generator, 0.3);
    const std::size_t at = s.size();
    generator.apply(c.after);
    const Samples rest = Render(generator, 0.3);
    s.insert(s.end(), rest.begin(), rest.end());

    const auto ms = [&](double m) { return static_cast<std::size_t>(m * c.rate / 1000); };
    const double steadyBefore = LargestStep(s, ms(50), at);
    const double steadyAfter = LargestStep(s, at + ms(50), s.size());
    const double atSwitch = LargestStep(s, at - ms(5), at + ms(20));
    EXPECT_GT(steadyBefore, 0.001);
    EXPECT_LE(atSwitch, std::max(steadyBefore, steadyAfter) * 1.0001)
        << "steady steps " << steadyBefore << " and " << steadyAfter;
    // And no gap: no 10 ms about the switch are quieter than the quietest
    // of the steady chord (whose voices beat against each other).
    EXPECT_GT(QuietestWindow(s, at - ms(10), at + ms(10), ms(10)),
              0.9 * std::min(QuietestWindow(s, ms(50), at - ms(10), ms(10)),
                             QuietestWindow(s, at + ms(20), s.size(), ms(10))));
}

INSTANTIATE_TEST_SUITE_P(
    WhileHolding, ToneChange,
    ::testing::Values(ChangeCase{"EqualToJustTriad48k", 48000, Held({kC, kE, kG, kC5}),
                                 Held({kJustC, kJustE, kJustG, 2 * kJustC})},
                      ChangeCase{"JustToEqualTriad44k1Soft", 44100,
                                 Held({kJustC, kJustE, kJustG}, Timbre::Soft),
                                 Held({kC, kE, kG}, Timbre::Soft)},
                      ChangeCase{"OctaveUp11025", 11025, Held({220.0}), Held({440.0})},
                      ChangeCase{"FifthDown22050", 22050, Held({kG, 2 * kG}), Held({kC, 2 * kC})},
                      ChangeCase{"SoftToFull48k", 48000, Held({kC, kE, kG}, Timbre::Soft),
                                 Held({kC, kE, kG}, Timbre::Full)},
                      ChangeCase{"FullToSoft96k", 96000, Held({kC, kE, kG}, Timbre::Full),
                                 Held({kC, kE, kG}, Timbre::Soft)}),
    testing::CaseName<ChangeCase>);

// --- Fading in and out ------------------------------------------------------

struct FadeCase {
    int rate;
    Timbre timbre;
    double note;
};

class ToneFade : public ::testing::TestWithParam<FadeCase> {};

// One note, so that the steady tone repeats every period and its largest
// step and peak are plain to see within 180 ms.
TEST_P(ToneFade, StartsAndEndsAtSilenceWithinTenMillisecondsAndNoClick) {
    const auto [rate, timbre, note] = GetParam();
    const auto ms = [&](double m) { return static_cast<std::size_t>(m * rate / 1000); };
    ToneGenerator generator(rate);
    EXPECT_FALSE(generator.sounding());
    ToneSettings settings = Held({note}, timbre, 127);
    generator.apply(settings);
    Samples s = Render(generator, 0.2);
    const std::size_t stopAt = s.size();
    settings.holding = false;
    generator.apply(settings);
    const Samples tail = Render(generator, 0.05);
    s.insert(s.end(), tail.begin(), tail.end());

    const double steadyStep = LargestStep(s, ms(20), stopAt);
    const double steadyPeak = Peak(s, ms(20), stopAt);
    EXPECT_EQ(s[0], 0.0f) << "the first sample is not silence";
    EXPECT_LE(LargestStep(s, 0, ms(20)), steadyStep) << "the fade in clicks";
    EXPECT_NEAR(Peak(s, ms(10), ms(20)), steadyPeak, 0.01 * steadyPeak)
        << "not at full loudness 10 ms after the start";
    EXPECT_LE(LargestStep(s, stopAt - 1, s.size()), steadyStep) << "the fade out clicks";
    const auto silentFrom = std::find_if(s.rbegin(), s.rend(), [](float x) { return x != 0; });
    const auto lastSound = static_cast<std::size_t>(s.rend() - silentFrom);
    EXPECT_LE(lastSound, stopAt + ms(10)) << "still sounding 10 ms after the stop";
    EXPECT_LT(std::fabs(s[lastSound - 1]), steadyStep) << "the sound ends with a drop";
    EXPECT_FALSE(generator.sounding());
}

INSTANTIATE_TEST_SUITE_P(Rates, ToneFade,
                         ::testing::Values(FadeCase{11025, Timbre::Full, kC},
                                           FadeCase{44100, Timbre::Soft, kE},
                                           FadeCase{48000, Timbre::Full, kG},
                                           FadeCase{192000, Timbre::Full, kC5}));

// A chord stopped and held again starts afresh from silence, at phase 0.
TEST(ToneGenerator, HoldingAgainAfterTheFadeStartsFromSilence) {
    ToneGenerator generator(48000);
    ToneSettings settings = Held({kE});
    generator.apply(settings);
    Render(generator, 0.1);
    settings.holding = false;
    generator.apply(settings);
    Render(generator, 0.02);
    settings.holding = true;
    generator.apply(settings);
    Samples again(2);
    generator.render(again);
    EXPECT_EQ(again[0], 0.0f);
    EXPECT_GT(again[1], 0.0f) << "a sine from phase 0 rises first";
}

// --- Loudness ---------------------------------------------------------------

struct LoudnessCase {
    const char *name;
    int volume;
    double lowestPeak, highestPeak; // in steps of the 8-bit clips (1/128)
};

class ToneLoudness : public ::testing::TestWithParam<LoudnessCase> {};

// The soft triad C E G C at the window's start volume, as the 8-bit clip of
// the triad sounds: that clip's bytes run from 100 to 154, 27 steps either
// side of rest (its samples are truncated, so the peak lies within 27..28).
TEST_P(ToneLoudness, FollowsTheVolumeBarAsThePhrasesDo) {
    const LoudnessCase &c = GetParam();
    ToneGenerator generator(11025);
    generator.apply(Held({kC, kE, kG, kC}, Timbre::Soft, c.volume));
    const Samples s = Render(generator, 2.5);
    const double peak = Peak(s, 0, s.size()) * 128;
    EXPECT_GE(peak, c.lowestPeak);
    EXPECT_LE(peak, c.highestPeak);

    std::vector<std::int16_t> wide(s.size());
    ToneGenerator again(11025);
    again.apply(Held({kC, kE, kG, kC}, Timbre::Soft, c.volume));
    again.render(wide);
    const auto widest = std::max_element(wide.begin(), wide.end(), [](auto a, auto b) {
        return std::abs(int{a}) < std::abs(int{b});
    });
    EXPECT_GE(std::abs(int{*widest}), c.lowestPeak * 256 - 1) << "16-bit output";
    EXPECT_LE(std::abs(int{*widest}), c.highestPeak * 256 + 1) << "16-bit output";
}

INSTANTIATE_TEST_SUITE_P(VolumeBar, ToneLoudness,
                         ::testing::Values(LoudnessCase{"Zero", 0, 0, 0},
                                           LoudnessCase{"StartSetting", 60, 27, 28.01}),
                         testing::CaseName<LoudnessCase>);

// All 24 notes of the keyboard strip at full volume still fit: they share
// the swing of four voices.
TEST(ToneGenerator, TheWholeStripAtFullVolumeDoesNotClip) {
    std::vector<double> strip;
    for (int k = 0; k < 24; ++k)
        strip.push_back(kC * std::pow(2.0, k / 12.0));
    ToneGenerator generator(48000);
    generator.apply(Held(strip, Timbre::Full, 127));
    const Samples s = Render(generator, 0.5);
    // Four voices at full swing: 4 * 1.151 * 127 / 1280 = 0.4568.
    EXPECT_LT(Peak(s, 0, s.size()), 0.4568);
    EXPECT_GT(Peak(s, 0, s.size()), 0.1);
}

// --- The full timbre's spectrum ---------------------------------------------

// The local maxima of the line amplitude between lowHz and highHz, in steps
// of 0.1 Hz, with their amplitudes: the lines the ear hears beat.
std::vector<std::pair<double, double>> Lines(const Samples &s, std::size_t begin, double lowHz,
                                             double highHz, int rate) {
    std::vector<std::pair<double, double>> scan;
    for (double hz = lowHz; hz <= highHz + 1e-9; hz += 0.1)
        scan.emplace_back(hz, LineAmplitude(s, begin, s.size(), hz, rate));
    std::vector<std::pair<double, double>> lines;
    for (std::size_t i = 1; i + 1 < scan.size(); ++i)
        if (scan[i].second > scan[i - 1].second && scan[i].second >= scan[i + 1].second)
            lines.push_back(scan[i]);
    std::sort(lines.begin(), lines.end(),
              [](const auto &a, const auto &b) { return a.second > b.second; });
    return lines;
}

// Partial n of the full timbre has amplitude k / n, k = 1.151 / (1 + 1/2 +
// ... + 1/8) = 1.151 / 2.717857 = 0.42350; times 60 / 1280 at volume 60.
constexpr double kFullK = 0.42350;
constexpr double kScale60 = 60.0 / 1280;

// Held equal-tempered, the fifth partial of C (1308.0 Hz) and the fourth of
// E (1318.4 Hz) are two lines 10.4 Hz apart: the third beats ten times a
// second. Held just, they are one line.
TEST(FullTimbre, EqualThirdShowsTwoLinesTenPointFourHertzApart) {
    const int rate = 48000;
    ToneGenerator generator(rate);
    generator.apply(Held({kC, kE, kG}));
    const Samples s = Render(generator, 3.0);
    const auto lines = Lines(s, rate / 10, 1300, 1326, rate);
    ASSERT_GE(lines.size(), 2u);
    const double low = std::min(lines[0].first, lines[1].first);
    const double high = std::max(lines[0].first, lines[1].first);
    EXPECT_NEAR(low, 5 * kC, 0.15);  // 1308.0
    EXPECT_NEAR(high, 4 * kE, 0.15); // 1318.4
    EXPECT_NEAR(high - low, 10.4, 0.2);
    EXPECT_NEAR(LineAmplitude(s, rate / 10, s.size(), 5 * kC, rate), kFullK / 5 * kScale60,
                0.05 * kFullK / 5 * kScale60);
    EXPECT_NEAR(LineAmplitude(s, rate / 10, s.size(), 4 * kE, rate), kFullK / 4 * kScale60,
                0.05 * kFullK / 4 * kScale60);
}

TEST(FullTimbre, JustThirdShowsTheTwoPartialsAsOneLine) {
    const int rate = 48000;
    ToneGenerator generator(rate);
    generator.apply(Held({kJustC, kJustE, kJustG}));
    const Samples s = Render(generator, 3.0);
    const auto lines = Lines(s, rate / 10, 1300, 1336, rate);
    ASSERT_GE(lines.size(), 1u);
    // 5 x 263.7 = 1318.5 and 4 x 329.6 = 1318.4 Hz: within a tenth of a hertz.
    EXPECT_NEAR(lines[0].first, 1318.45, 0.15);
    // Both voices start at phase 0 and the two partials drift apart by only
    // a third of a cycle in 3 s, so the one line holds more than the stronger
    // of them (k / 4) alone.
    EXPECT_GT(lines[0].second, 0.25 * kFullK * kScale60 * 1.2);
    // Beside it only the window's own side lobes (Hann: -31 dB, 0.027).
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_LT(lines[i].second, 0.05 * lines[0].second)
            << "a second line at " << lines[i].first << " Hz";
}

// The soft timbre has no fourth partial: the equal third's E gives no line
// near 1318 Hz, which is why the triad cannot show the difference in it.
TEST(SoftTimbre, HasNoFourthPartialToBeatWith) {
    const int rate = 48000;
    ToneGenerator generator(rate);
    generator.apply(Held({kE}, Timbre::Soft));
    const Samples s = Render(generator, 2.0);
    const double fundamental = LineAmplitude(s, rate / 10, s.size(), kE, rate);
    EXPECT_NEAR(fundamental, kScale60, 0.02 * kScale60);
    EXPECT_LT(LineAmplitude(s, rate / 10, s.size(), 4 * kE, rate), 1e-4 * fundamental);
    EXPECT_NEAR(LineAmplitude(s, rate / 10, s.size(), 3 * kE, rate), 0.11 * fundamental,
                0.005 * fundamental);
}

// Partials 1 to 8 at 1/n of the fundamental, as a sawtooth's; none above.
TEST(FullTimbre, PartialsFallAsOneOverN) {
    const int rate = 44100;
    ToneGenerator generator(rate);
    generator.apply(Held({220.0}));
    const Samples s = Render(generator, 1.0);
    const double first = LineAmplitude(s, rate / 10, s.size(), 220.0, rate);
    EXPECT_NEAR(first, kFullK * kScale60, 0.02 * kFullK * kScale60);
    for (int n = 2; n <= 8; ++n)
        EXPECT_NEAR(LineAmplitude(s, rate / 10, s.size(), 220.0 * n, rate) / first, 1.0 / n, 0.01)
            << "partial " << n;
    EXPECT_LT(LineAmplitude(s, rate / 10, s.size(), 220.0 * 9, rate), 1e-4 * first);
}

// --- The band limit ----------------------------------------------------------

// 95 % of half the rate: 5236.875 Hz at 11025, 20947.5 Hz at 44100 and
// 22800 Hz at 48000. A partial at the limit is left out, one just below it
// stays.
struct LimitCase {
    const char *name;
    double hz;
    int rate;
    int partials;
};

void PrintTo(const LimitCase &c, std::ostream *os) {
    *os << c.name;
}

class BandLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BandLimit, KeepsFullsPartialsBelowNinetyFivePercentOfNyquist) {
    const LimitCase &c = GetParam();
    EXPECT_EQ(FullPartialsBelowBandLimit(c.hz, c.rate), c.partials);
}

INSTANTIATE_TEST_SUITE_P(
    Partials, BandLimit,
    ::testing::Values(LimitCase{"A4At11025", 440.0, 11025, 8},       // 8 x 440 = 3520
                      LimitCase{"EighthJustBelow", 654.6, 11025, 8}, // 5236.8
                      LimitCase{"EighthJustAbove", 654.7, 11025, 7}, // 5237.6
                      LimitCase{"FSharp5At11025", 740.0, 11025, 7},  // 7 x 740 = 5180, 8 x = 5920
                      LimitCase{"C6At11025", 1046.5, 11025, 5},      // 5 x = 5232.5, 6 x = 6279
                      LimitCase{"FundamentalAtTheLimit", 5236.875, 11025, 0},
                      LimitCase{"FundamentalJustBelow", 5236.8, 11025, 1},
                      LimitCase{"H5At44100", 987.8, 44100, 8},            // 7902.4
                      LimitCase{"EighthAtTheLimit48k", 2850.0, 48000, 7}, // 8 x = 22800
                      LimitCase{"EighthJustBelow48k", 2849.9, 48000, 8}),
    testing::CaseName<LimitCase>);

struct SpectrumCase {
    const char *name;
    Timbre timbre;
    int rate;
    double note;
    int keptPartial; // a partial that stays, at this share of the fundamental
    double keptShare;
    double leftOutHz; // where a partial past the limit would sound; 0: none
};

void PrintTo(const SpectrumCase &c, std::ostream *os) {
    *os << c.name;
}

class BandLimitedSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

// Held at the listening window's rates: a "Fuld" voice high enough goes
// without its top partial, which would otherwise fold back below Nyquist
// (F#5's eighth, 5920 Hz, at 11025 - 5920 = 5105 Hz) or sound right at the
// edge; the partials it keeps are as loud as the timbre defines them (k/n).
// "Blød" keeps its fifth partial as defined (0.041) above the limit too.
TEST_P(BandLimitedSpectrum, LeavesOutOnlyThePartialsPastTheLimit) {
    const SpectrumCase &c = GetParam();
    ToneGenerator generator(c.rate);
    generator.apply(Held({c.note}, c.timbre));
    const Samples s = Render(generator, 1.0);
    const std::size_t from = static_cast<std::size_t>(c.rate / 10);
    const double fundamental = LineAmplitude(s, from, s.size(), c.note, c.rate);
    ASSERT_GT(fundamental, 0.01);
    EXPECT_NEAR(LineAmplitude(s, from, s.size(), c.note * c.keptPartial, c.rate) / fundamental,
                c.keptShare, 0.02 * c.keptShare)
        << "partial " << c.keptPartial;
    if (c.leftOutHz > 0) {
        // Kept, it would be an eighth of the fundamental.
        EXPECT_LT(LineAmplitude(s, from, s.size(), c.leftOutHz, c.rate), 1e-3 * fundamental)
            << "a line at " << c.leftOutHz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timbres, BandLimitedSpectrum,
    ::testing::Values(
        SpectrumCase{"FullFSharp5At11025", Timbre::Full, 11025, 740.0, 7, 1.0 / 7, 5105.0},
        SpectrumCase{"FullHighAt48k", Timbre::Full, 48000, 2900.0, 7, 1.0 / 7, 23200.0},
        SpectrumCase{"FullLowAt11025KeepsAll", Timbre::Full, 11025, 587.3, 8, 1.0 / 8, 0},
        SpectrumCase{"SoftC6At11025", Timbre::Soft, 11025, 1100.0, 5, 0.041, 0}),
    testing::CaseName<SpectrumCase>);

// The WAV renderer's "Fuld" at its 11025 Hz: D5 and F#5 together. F#5's
// eighth partial would arrive at 5105 Hz; D5's (4698.4 Hz) is below the
// limit and stays at an eighth of its fundamental. Read from the 8-bit
// bytes, whose steps leave a floor far below the would-be line.
TEST(BandLimitedRender, FullClipHasNoFoldedPartial) {
    const Bytes image = BuildClip({5873, 7400, 0, 0}, 1000, 127, Timbre::Full);
    Samples s;
    for (std::size_t i = kWavClipHeadSize; i < image.size(); ++i)
        s.push_back(static_cast<float>((int{image[i]} - 127) / 128.0));
    const int rate = SampleRate;
    const std::size_t from = 1000;
    const double d5 = LineAmplitude(s, from, s.size(), 587.3, rate);
    const double fSharp5 = LineAmplitude(s, from, s.size(), 740.0, rate);
    ASSERT_GT(d5, 0.01);
    EXPECT_NEAR(fSharp5 / d5, 1.0, 0.03) << "the two voices are as loud";
    EXPECT_NEAR(LineAmplitude(s, from, s.size(), 8 * 587.3, rate) / d5, 1.0 / 8, 0.1 / 8);
    EXPECT_NEAR(LineAmplitude(s, from, s.size(), 7 * 740.0, rate) / fSharp5, 1.0 / 7, 0.1 / 7);
    EXPECT_LT(LineAmplitude(s, from, s.size(), 5105.0, rate), 0.05 / 8 * fSharp5)
        << "F#5's eighth partial folds back";
}

} // namespace
} // namespace harmovik
