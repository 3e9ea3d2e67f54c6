// --analyse on recordings made here, with the frequencies they hold known:
// the measurement's accuracy on sines, harmonic tones with a weak
// fundamental, piano-like stretched partials and any of them in white noise,
// its response to a step in pitch, the partial choice, the table's form and
// the recordings it refuses.
#include "app/command_line.h"
#include "support/case_names.h"
#include "support/scratch_folder.h"
#include "support/wav_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;
using testing::WavEncoding;
using testing::WavLayout;

template <typename Case>
requires requires(const Case &c) {
    c.name;
}
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// A tone as a sum of partials, each a frequency and an amplitude.
struct Partial {
    double hz;
    double amplitude;
};
using Tone = std::vector<Partial>;

Tone Sine(double hz) {
    return {{hz, 1.0}};
}

// Partials 1 to 8 at 1/n, the fundamental then lowered to 20 dB under the
// second partial (a tenth of its amplitude).
Tone WeakFundamental(double hz) {
    Tone tone;
    for (int n = 1; n <= 8; ++n)
        tone.push_back({n * hz, 1.0 / n});
    tone[0].amplitude = tone[1].amplitude / 10.0;
    return tone;
}

// Only the fundamental and, 20 dB over it, the second partial: the sound
// repeats at the fundamental's period, but is nearly as alike to itself
// at half of it.
Tone WeakFundamentalOctave(double hz) {
    return {{hz, 0.1}, {2 * hz, 1.0}};
}

// A stiff string: partial n at n f sqrt(1 + B n^2), B = 0.0004, at 1/n.
constexpr double kStiffness = 0.0004;
double StiffPartialHz(double hz, int n) {
    return n * hz * std::sqrt(1.0 + kStiffness * n * n);
}
Tone Piano(double hz) {
    Tone tone;
    for (int n = 1; n <= 8; ++n)
        tone.push_back({StiffPartialHz(hz, n), 1.0 / n});
    return tone;
}

// `seconds` of the tone at `rate`, peaking near half of full scale, with
// white noise `snrDb` under it when asked (its power the tone's over
// 10^(snr/10)). Partials start in different phases, as a real tone's do.
std::vector<double> Render(const Tone &tone, double seconds, double rate,
                           std::optional<double> snrDb = std::nullopt) {
    const auto count = static_cast<std::size_t>(seconds * rate);
    double total = 0.0;
    for (const Partial &p : tone)
        total += p.amplitude;
    std::vector<double> samples(count);
    double power = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 0.0;
        for (std::size_t k = 0; k < tone.size(); ++k)
            value += tone[k].amplitude * std::sin(2.0 * std::numbers::pi * tone[k].hz * t +
                                                  0.7 * static_cast<double>(k));
        samples[i] = 0.5 * value / total;
        power += samples[i] * samples[i];
    }
    if (snrDb) {
        std::mt19937 random(20270101);
        std::normal_distribution<double> noise(
            0.0, std::sqrt(power / static_cast<double>(count) / std::pow(10.0, *snrDb / 10.0)));
        for (double &sample : samples)
            sample += noise(random);
    }
    return samples;
}

struct Row {
    double time = 0.0;
    double hz = 0.0;
    std::string note;
    int octave = 0;
    double targetHz = 0.0;
    double cents = 0.0;
};

struct Analysis {
    int status = -1;
    std::string out, err;
    std::vector<Row> rows;
};

class AnalyseTest : public ::testing::Test {
protected:
    fs::path write(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
        const fs::path path = work_.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path record(const std::vector<double> &samples,
                    const WavLayout &layout = {WavEncoding::Float32, 48000, 1, false}) const {
        return write("tone.wav", testing::EncodeMonoWav(layout, samples));
    }

    static Analysis analyse(const fs::path &file, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"harmovik", "--analyse", file.string(), "--format", "csv"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<const char *> argv;
        for (const std::string &arg : args)
            argv.push_back(arg.c_str());
        std::ostringstream out, err;
        Analysis run;
        run.status = RunDisplayFreeCommand(static_cast<int>(argv.size()), argv.data(), out, err);
        run.out = out.str();
        run.err = err.str();
        std::istringstream lines(run.out);
        std::string line;
        std::getline(lines, line); // the header
        while (std::getline(lines, line)) {
            Row row;
            std::replace(line.begin(), line.end(), ',', ' ');
            std::istringstream fields(line);
            fields >> row.time >> row.hz >> row.note >> row.octave >> row.targetHz >> row.cents;
            run.rows.push_back(row);
        }
        return run;
    }

    // The median frequency of the rows from `from` seconds on, over one
    // second of them.
    static double MedianHz(const Analysis &run, double from) {
        std::vector<double> hz;
        for (const Row &row : run.rows)
            if (row.time >= from - 1e-9 && row.time < from + 1.0 - 1e-9)
                hz.push_back(row.hz);
        if (hz.size() != 10) {
            ADD_FAILURE() << hz.size() << " rows in one second:\n" << run.out << run.err;
            return 0.0;
        }
        std::nth_element(hz.begin(), hz.begin() + 5, hz.end());
        const double upper = hz[5];
        const double lower = *std::max_element(hz.begin(), hz.begin() + 5);
        return (lower + upper) / 2.0;
    }

    testing::ScratchFolder work_{"harmovik-analyse-"};
};

// --- Accuracy -------------------------------------------------------------

struct AccuracyCase {
    std::string name;
    Tone tone;
    double expectedHz; // the partial's own frequency over its number
    double withinCents;
    std::optional<double> snrDb;
    int partial = 1;
};

std::vector<AccuracyCase> AccuracyCases() {
    std::vector<AccuracyCase> cases;
    for (const double hz : {55.0, 82.41, 110.0, 220.0, 261.63, 440.0, 987.77, 1000.0, 2000.0})
        cases.push_back({"sine_" + std::to_string(static_cast<int>(hz)), Sine(hz), hz, 0.1, {}});
    for (const double hz : {55.0, 110.0, 196.0, 440.0, 880.0}) {
        const std::string at = std::to_string(static_cast<int>(hz));
        cases.push_back({"weak_fundamental_" + at, WeakFundamental(hz), hz, 0.1, {}});
        cases.push_back({"weak_fundamental_octave_" + at, WeakFundamentalOctave(hz), hz, 0.1, {}});
    }
    // Its first partial: f sqrt(1 + B).
    for (const double hz : {55.0, 110.0, 220.0, 440.0})
        cases.push_back({"piano_" + std::to_string(static_cast<int>(hz)),
                         Piano(hz),
                         hz * std::sqrt(1.0 + kStiffness),
                         0.2,
                         {}});
    for (const double hz : {55.0, 220.0, 1000.0, 2000.0}) {
        const std::string at = std::to_string(static_cast<int>(hz));
        cases.push_back({"sine_in_noise_" + at, Sine(hz), hz, 0.5, 10.0});
        cases.push_back({"weak_fundamental_in_noise_" + at, WeakFundamental(hz), hz, 0.5, 10.0});
        cases.push_back(
            {"piano_in_noise_" + at, Piano(hz), hz * std::sqrt(1.0 + kStiffness), 0.5, 10.0});
    }
    // The partial chosen: partial N of a stiff string over N,
    // f sqrt(1 + B N^2); of a harmonic tone the fundamental itself.
    for (const int n : {2, 3, 5, 8})
        cases.push_back({"piano_partial_" + std::to_string(n),
                         Piano(110.0),
                         StiffPartialHz(110.0, n) / n,
                         0.2,
                         {},
                         n});
    cases.push_back({"weak_fundamental_partial_2", WeakFundamental(55.0), 55.0, 0.1, {}, 2});
    return cases;
}

class AnalyseAccuracy : public AnalyseTest, public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(AnalyseAccuracy, MedianOverOneSecondOfASteadyTone) {
    const AccuracyCase &c = GetParam();
    const fs::path file = record(Render(c.tone, 1.5, 48000.0, c.snrDb));
    const Analysis run = analyse(file, {"--partial", std::to_string(c.partial)});
    ASSERT_EQ(run.status, 0) << run.err;
    // The last second, when the longest window of 0.4 s is full.
    EXPECT_NEAR(Cents(MedianHz(run, 0.4), c.expectedHz), 0.0, c.withinCents) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Analyse, AnalyseAccuracy, ::testing::ValuesIn(AccuracyCases()),
                         testing::CaseName<AccuracyCase>);

// --- Response ---------------------------------------------------------------

// A 220 Hz sine steps up 5 cents at `at` seconds, its phase running on: from
// 0.2 s after the step every reading is within 0.2 cent of the new pitch.
TEST_F(AnalyseTest, FollowsAStepOfFiveCentsWithin200Ms) {
    const double rate = 48000.0, low = 220.0, high = 220.0 * std::exp2(5.0 / 1200.0);
    for (const double at : {1.0, 1.05, 1.03}) {
        std::vector<double> samples(static_cast<std::size_t>(2.0 * rate));
        double phase = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.5 * std::sin(phase);
            phase +=
                2.0 * std::numbers::pi * (static_cast<double>(i) / rate < at ? low : high) / rate;
        }
        const Analysis run = analyse(record(samples));
        ASSERT_EQ(run.status, 0) << run.err;
        int checked = 0;
        for (const Row &row : run.rows) {
            const double available = row.time + 0.1; // the step's reading is there at its end
            if (available < at - 1e-9 && row.time >= 0.5) {
                EXPECT_NEAR(Cents(row.hz, low), 0.0, 0.2) << at << " s, row " << row.time;
            }
            if (available >= at + 0.2 - 1e-9) {
                EXPECT_NEAR(Cents(row.hz, high), 0.0, 0.2) << at << " s, row " << row.time;
                ++checked;
            }
        }
        EXPECT_GE(checked, 6) << run.out;
    }
}

// --- The table --------------------------------------------------------------

TEST_F(AnalyseTest, RowsNameTheNearestNoteAndItsDistance) {
    struct Expected {
        double hz;
        std::string tuning;
        std::string note;
        int octave;
        double targetHz;
        double cents; // worked out by hand: 1200 log2(hz / target)
    };
    const std::vector<Expected> cases = {
        {440.0, "equal-440", "A", 4, 440.0, 0.0},
        {442.0, "equal-440", "A", 4, 440.0, 7.85},
        {415.0, "equal-415", "A", 4, 415.0, 0.0},
        {261.63, "equal-440", "C", 4, 261.626, 0.02},
        {277.18, "equal-440", "C#/Db", 4, 277.183, -0.02},
        {246.94, "equal-440", "H", 3, 246.942, -0.01},
        {523.25, "equal-440", "C", 5, 523.251, -0.00},
        {110.0, "equal-440", "A", 2, 110.0, 0.0},
        // Five-limit just intonation's E is a pure third over C and A a pure
        // sixth: 440 (5/4) / (5/3) = 330 Hz; equal temperament's 329.628 lies
        // 1200 log2(329.628 / 330) = -1.95 cents from it.
        {329.628, "just-5-limit-440", "E", 4, 330.0, -1.95},
        // Werckmeister III's E at 440: 440 (256/243 * 2^(1/4)) / (1024/729 *
        // 2^(1/4)) = 440 * 3/4 = 330.
        {330.0, "werckmeister-3-440", "E", 4, 330.0, 0.0},
    };
    for (const Expected &e : cases) {
        const Analysis run =
            analyse(record(Render(Sine(e.hz), 1.0, 48000.0)), {"--tuning", e.tuning});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.rows.size(), 10u) << e.hz << "\n" << run.out;
        for (const Row &row : run.rows) {
            EXPECT_EQ(row.note, e.note) << e.hz;
            EXPECT_EQ(row.octave, e.octave) << e.hz;
            EXPECT_NEAR(row.targetHz, e.targetHz, 0.0011) << e.hz;
            EXPECT_NEAR(row.cents, e.cents, 0.011) << e.hz << " " << e.tuning;
        }
    }
}

TEST_F(AnalyseTest, CsvHasItsHeaderAndARowForEveryStepWithATone) {
    // 0.35 s of silence, 0.5 s of 442 Hz, silence to 1.2 s.
    std::vector<double> samples(static_cast<std::size_t>(1.2 * 48000), 0.0);
    const std::vector<double> tone = Render(Sine(442.0), 0.5, 48000.0);
    std::copy(tone.begin(), tone.end(), samples.begin() + 16800);
    const Analysis run = analyse(record(samples));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "time_s,hz,note,octave,target_hz,cents");
    // Every row's time is a step's start with two decimals, and within the tone.
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> times;
    while (std::getline(lines, line)) {
        times.push_back(line.substr(0, line.find(',')));
        EXPECT_EQ(line.substr(line.find(',')), ",442.000,A,4,440.000,7.85") << line;
    }
    ASSERT_GE(times.size(), 4u) << run.out;
    for (const std::string &time : times) {
        ASSERT_EQ(time.size(), 4u) << time;
        EXPECT_EQ(time[1], '.');
        EXPECT_EQ(time[3], '0');
    }
    // Only steps whose window the tone fills: from the one ending 0.085 s
    // after its start to the one ending at its end.
    EXPECT_GE(times.front(), "0.30");
    EXPECT_LE(times.back(), "0.70");
}

TEST_F(AnalyseTest, SilenceAndNoiseGiveNoRows) {
    std::vector<double> silence(48000, 0.0);
    Analysis run = analyse(record(silence));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "time_s,hz,note,octave,target_hz,cents\n");

    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<double> hiss(48000);
    for (double &sample : hiss)
        sample = noise(random);
    run = analyse(record(hiss));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.rows.empty()) << run.out;
}

// Every format the reader takes measures the same: the rate and encoding
// change nothing beyond the quantizing of 8 bits.
TEST_F(AnalyseTest, EveryRateAndEncodingMeasuresTheSame) {
    struct Layout {
        WavLayout layout;
        double withinCents;
    };
    const std::vector<Layout> layouts = {
        {{WavEncoding::Pcm8, 8000, 1, false}, 0.5},
        {{WavEncoding::Pcm16, 11025, 2, false}, 0.1},
        {{WavEncoding::Pcm16, 44100, 1, false}, 0.1},
        {{WavEncoding::Pcm24, 96000, 2, true}, 0.1},
        {{WavEncoding::Pcm32, 192000, 1, false}, 0.1},
        {{WavEncoding::Float32, 48000, 4, true}, 0.1},
    };
    for (const Layout &l : layouts) {
        const std::vector<double> samples = Render(WeakFundamental(196.0), 1.5, l.layout.rate);
        const Analysis run = analyse(record(samples, l.layout));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NEAR(Cents(MedianHz(run, 0.4), 196.0), 0.0, l.withinCents) << l.layout.rate;
    }
}

// --- Refusals ---------------------------------------------------------------

TEST_F(AnalyseTest, RefusesWhatItCannotReadWithOneLine) {
    WavLayout layout{WavEncoding::Pcm16, 48000, 1, false};
    std::vector<std::uint8_t> format = testing::FormatBody(layout);
    format[0] = 2; // ADPCM
    const fs::path adpcm = write("adpcm.wav", testing::WavBytes(format, {0, 0}));
    Analysis run = analyse(adpcm);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "harmovik: " + adpcm.string() +
                           ": WAV format 0x0002 is not read (PCM, 32-bit float or extensible "
                           "only)\n");
    EXPECT_EQ(run.out, "");

    const fs::path text = write("notes.wav", {'h', 'i', '\n'});
    run = analyse(text);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "harmovik: " + text.string() + ": not a WAV file (no RIFF/WAVE head)\n");

    run = analyse(work_.path() / "missing.wav");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

    const fs::path good = record(Render(Sine(440.0), 0.5, 48000.0));
    for (const std::string partial : {"0", "9", "1.5", "x"}) {
        run = analyse(good, {"--partial", partial});
        EXPECT_EQ(run.status, 2) << partial;
        EXPECT_EQ(run.err,
                  "harmovik: --partial takes a whole number from 1 to 8, not '" + partial + "'\n");
    }
    run = analyse(good, {"--output", good.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is the same file as the recording"), std::string::npos) << run.err;
}

} // namespace
} // namespace harmovik
