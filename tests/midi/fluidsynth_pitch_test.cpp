// The MIDI file played by a real receiver: FluidSynth renders it with a
// General MIDI sound font, and every note's pitch is measured in the sound
// against the same notes rendered without tuning messages, so that the sound
// font's own tuning of its samples cancels out.
#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/midi_file.h"
#include "core/mts.h"
#include "core/temperaments.h"
#include "core/wav.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

extern char **environ;

namespace harmovik {
namespace {

namespace fs = std::filesystem;

constexpr int kRenderRate = 44100;

// Eight notes up the scale, each followed by a rest so that no note's
// release lies under the next one's measurement.
constexpr std::int32_t kNoteMs = 500;
constexpr std::int32_t kRestMs = 250;

Phrase SeparatedScale() {
    Phrase phrase;
    for (int degree = 1; degree <= 8; ++degree) {
        const Degrees d = {degree, degree, degree, degree};
        phrase.push_back({d, kNoteMs, 127});
        phrase.push_back({d, kRestMs, 0});
    }
    return phrase;
}

// The note's start in seconds: the file's ticks are the WAV's samples.
double NoteStart(int note) {
    const double period = static_cast<double>(SampleCount(kNoteMs) + SampleCount(kRestMs));
    return note * period / SampleRate;
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "harmovik-fluidsynth-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// Exit status of the program, or -1 when it could not run.
int Run(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// FluidSynth's rendering of the file, both channels added, as samples.
std::vector<double> Render(const std::vector<std::uint8_t> &midiFile) {
    const ScratchFolder folder;
    const fs::path midi = folder.path() / "phrase.mid";
    const fs::path wav = folder.path() / "phrase.wav";
    WriteFileReplacing(midi, midiFile);
    const int status = Run({HARMOVIK_FLUIDSYNTH, "-n", "-i", "-q", "-C", "0", "-R", "0", "-r",
                            std::to_string(kRenderRate), "-T", "wav", "-O", "s16", "-F",
                            wav.string(), HARMOVIK_SOUND_FONT, midi.string()});
    if (status != 0)
        throw std::runtime_error("fluidsynth failed with status " + std::to_string(status));
    const std::string bytes = ReadWholeFile(wav, 64u << 20);
    const auto image =
        ParseWavImage({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
    if (!image || image->bitsPerSample != 16 || image->channels != 2 ||
        image->sampleRate != static_cast<std::uint32_t>(kRenderRate))
        throw std::runtime_error("fluidsynth wrote no 16-bit stereo WAV at the asked rate");
    std::vector<double> samples;
    for (std::size_t i = 0; i + 3 < image->data.size(); i += 4) {
        const auto left = static_cast<std::int16_t>(image->data[i] | image->data[i + 1] << 8);
        const auto right = static_cast<std::int16_t>(image->data[i + 2] | image->data[i + 3] << 8);
        samples.push_back(static_cast<double>(left) + static_cast<double>(right));
    }
    return samples;
}

// Magnitude of the Hann-windowed stretch's Fourier transform at `hertz`, evaluated
// directly (no bins), so the peak can be found at any frequency.
double Magnitude(const std::vector<double> &stretch, double hertz) {
    const std::size_t n = stretch.size();
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hertz / kRenderRate);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                 static_cast<double>(n - 1));
        sum += hann * stretch[i] * phasor;
        phasor *= step;
        if (i % 1024 == 0)
            phasor /= std::abs(phasor); // keep the rotation on the unit circle
    }
    return std::abs(sum);
}

// The frequency of the strongest partial within 50 cents of `near`, over
// the steady middle of the note: a half-cent search, then golden-section
// refinement on the main lobe to a hundredth of a cent.
double PeakFrequency(const std::vector<double> &samples, int note, double near) {
    const auto from = static_cast<std::size_t>((NoteStart(note) + 0.15) * kRenderRate);
    const auto count = static_cast<std::size_t>(0.3 * kRenderRate);
    if (from + count > samples.size())
        throw std::runtime_error("the rendering is shorter than the phrase");
    const std::vector<double> stretch(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                      samples.begin() + static_cast<std::ptrdiff_t>(from + count));
    auto at = [&](double cents) { return Magnitude(stretch, near * std::exp2(cents / 1200)); };
    double best = -50, bestValue = -1;
    for (double c = -50; c <= 50; c += 0.5)
        if (const double v = at(c); v > bestValue)
            best = c, bestValue = v;
    double lo = best - 0.5, hi = best + 0.5;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double fa = at(a), fb = at(b);
    while (hi - lo > 0.01) {
        if (fa > fb)
            hi = b, b = a, fb = fa, a = hi - ratio * (hi - lo), fa = at(a);
        else
            lo = a, a = b, fa = fb, b = lo + ratio * (hi - lo), fb = at(b);
    }
    return near * std::exp2((lo + hi) / 2 / 1200);
}

double EqualTemperament440(int key) {
    return 440.0 * std::exp2((key - 69) / 12.0);
}

// The key of the scale's n-th note (0 = its first C) in the key `keyOffset`.
int KeyOfNote(int note, int keyOffset) {
    static constexpr int kMajor[8] = {0, 2, 4, 5, 7, 9, 11, 12};
    return 60 + keyOffset + kMajor[note];
}

// Each note's frequency in the rendering without tuning messages; rendered
// once for each key of the scale.
const std::vector<double> &UntunedPitches(int keyOffset) {
    static std::map<int, std::vector<double>> cache;
    auto [it, fresh] = cache.try_emplace(keyOffset);
    if (fresh) {
        const std::vector<double> sound =
            Render(PhraseAsUntunedMidiFile(SeparatedScale(), keyOffset));
        for (int note = 0; note < 8; ++note)
            it->second.push_back(
                PeakFrequency(sound, note, EqualTemperament440(KeyOfNote(note, keyOffset))));
    }
    return it->second;
}

// The largest error seen at each concert pitch, for the summary.
std::map<std::string, double> &LargestErrors() {
    static std::map<std::string, double> errors;
    return errors;
}

// Checks each note of the rendering against the untuned one moved by
// `cents(key)`, the tuning's distance from equal temperament at 440 Hz.
template <typename Cents>
void ExpectPitches(const std::vector<double> &sound, int keyOffset, Cents cents,
                   const std::string &pitch) {
    const std::vector<double> &untuned = UntunedPitches(keyOffset);
    double &largest = LargestErrors()[pitch];
    for (int note = 0; note < 8; ++note) {
        const int key = KeyOfNote(note, keyOffset);
        // Where the sound font puts this key, moved by the tuning.
        const double expected =
            untuned[static_cast<std::size_t>(note)] * std::exp2(cents(key) / 1200);
        const double measured = PeakFrequency(sound, note, expected);
        const double error = 1200 * std::log2(measured / expected);
        largest = std::max(largest, std::abs(error));
        EXPECT_LE(std::abs(error), 2.5)
            << "key " << key << ": " << measured << " Hz measured, " << expected << " Hz expected";
    }
}

double CentsFromEqual(double hertz, int key) {
    return 1200 * std::log2(hertz / EqualTemperament440(key));
}

struct Case {
    const char *tuning;
    int keyOffset; // C major and C# major: between them all twelve pitch classes
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.tuning << " in key " << c.keyOffset;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &test) {
    return harmovik::testing::TestNameOf(test.param.tuning) + "_key" +
           std::to_string(test.param.keyOffset);
}

std::string ConcertPitch(const char *tuning) {
    const std::string name = tuning;
    return "A = " + name.substr(name.size() - 3) + " Hz";
}

// The MIDI file as written: its Single Note Tuning Change, selected on the
// channel, reaches any concert pitch.
class MidiFilePitch : public ::testing::TestWithParam<Case> {};

TEST_P(MidiFilePitch, EveryNoteSoundsAtTheTablesFrequency) {
    const Case c = GetParam();
    const ExactPitches table = FindNamedTuning(c.tuning).value().exact;
    const std::vector<double> sound =
        Render(PhraseAsMidiFile(SeparatedScale(), table, c.keyOffset));
    ExpectPitches(
        sound, c.keyOffset,
        [&](int key) { return CentsFromEqual(ExactFrequency(table, key - 60), key); },
        ConcertPitch(c.tuning));
}

INSTANTIATE_TEST_SUITE_P(JustAndWellTempered, MidiFilePitch,
                         ::testing::Values(Case{"just-440", 0}, Case{"just-440", 1},
                                           Case{"just-415", 0}, Case{"just-415", 1},
                                           Case{"well-tempered-440", 0},
                                           Case{"well-tempered-415", 1}),
                         CaseName);

// The untuned file with a SysEx message put first, after the tempo.
std::vector<std::uint8_t> WithSysExFirst(std::vector<std::uint8_t> file,
                                         const std::vector<std::uint8_t> &message) {
    constexpr std::size_t kTrackLength = 18, kAfterTempo = 22 + 7;
    std::vector<std::uint8_t> event = {0x00, 0xF0, static_cast<std::uint8_t>(message.size() - 1)};
    event.insert(event.end(), message.begin() + 1, message.end());
    file.insert(file.begin() + kAfterTempo, event.begin(), event.end());
    const std::size_t length = file.size() - kTrackLength - 4;
    for (std::size_t k = 0; k < 4; ++k)
        file[kTrackLength + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
    return file;
}

// The .syx file's real-time Scale/Octave message, which a receiver applies
// to every octave of the pitch class at once.
class ScaleOctavePitch : public ::testing::TestWithParam<Case> {};

TEST_P(ScaleOctavePitch, EveryNoteSoundsAtItsPitchClassOffset) {
    const Case c = GetParam();
    const ExactPitches table = FindNamedTuning(c.tuning).value().exact;
    const MtsExport syx = BuildMtsFile(table, c.tuning);
    ASSERT_EQ(syx.bytes.size(), kBulkDumpSize + kScaleOctaveSize);
    const std::vector<std::uint8_t> message(syx.bytes.begin() + kBulkDumpSize, syx.bytes.end());
    const std::vector<double> sound =
        Render(WithSysExFirst(PhraseAsUntunedMidiFile(SeparatedScale(), c.keyOffset), message));
    ExpectPitches(
        sound, c.keyOffset,
        [&](int key) {
            const int pitchClass = (key - 60) % 12;
            return CentsFromEqual(ExactFrequency(table, pitchClass), 60 + pitchClass);
        },
        ConcertPitch(c.tuning) + ", Scale/Octave message");
}

INSTANTIATE_TEST_SUITE_P(At440, ScaleOctavePitch,
                         ::testing::Values(Case{"just-440", 0}, Case{"just-440", 1},
                                           Case{"well-tempered-440", 0}),
                         CaseName);

class Summary : public ::testing::Environment {
public:
    void TearDown() override {
        for (const auto &[pitch, cents] : LargestErrors())
            std::printf("largest error, %s: %.2f cents\n", pitch.c_str(), cents);
    }
};

const auto *const kSummary = ::testing::AddGlobalTestEnvironment(new Summary);

} // namespace
} // namespace harmovik
