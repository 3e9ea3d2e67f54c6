// A real instrument's sound measured by --analyse: FluidSynth's harpsichord
// (General MIDI instrument 7, program change 6, of the test sound font)
// plays one key as it is and after a Single Note Tuning Change raising it
// by 20.001 cents (3277 of the 16384 steps of a semitone: FluidSynth floors
// pitches to whole cents, so the change asks for just above 20). The two
// readings differ by 20 cents.
#include "app/command_line.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kKey = 57;               // A3
constexpr std::uint16_t kTicksPerQuarter = 480; // at 120 a minute: 960 a second

void Put16(std::vector<std::uint8_t> &out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}
void Put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}
// A delta time in the variable-length form, for values under 2^14.
void PutDelta(std::vector<std::uint8_t> &out, std::uint32_t ticks) {
    if (ticks >= 128)
        out.push_back(static_cast<std::uint8_t>(0x80 | (ticks >> 7)));
    out.push_back(static_cast<std::uint8_t>(ticks & 0x7F));
}

// One key held 2 s on the harpsichord; tuned: after the real-time Single
// Note Tuning Change of tuning program 0 (F0 7F 7F 08 02 program count key
// semitone msb lsb F7) selected with the registered parameters 4 (bank) and
// 3 (program).
std::vector<std::uint8_t> HarpsichordNote(bool tuned) {
    std::vector<std::uint8_t> track;
    const auto event = [&](std::initializer_list<std::uint8_t> bytes) {
        PutDelta(track, 0);
        track.insert(track.end(), bytes);
    };
    if (tuned) {
        const std::uint16_t steps = 3277; // 20.001 cents of 100, in 2^14 steps
        const std::vector<std::uint8_t> change = {0x7F,
                                                  0x7F,
                                                  0x08,
                                                  0x02,
                                                  0x00,
                                                  0x01,
                                                  kKey,
                                                  kKey,
                                                  static_cast<std::uint8_t>(steps >> 7),
                                                  static_cast<std::uint8_t>(steps & 0x7F),
                                                  0xF7};
        PutDelta(track, 0);
        track.push_back(0xF0);
        track.push_back(static_cast<std::uint8_t>(change.size()));
        track.insert(track.end(), change.begin(), change.end());
        for (const auto &[parameter, value] : {std::pair{0x04, 0x00}, std::pair{0x03, 0x00}}) {
            event({0xB0, 0x65, 0x00});
            event({0xB0, 0x64, static_cast<std::uint8_t>(parameter)});
            event({0xB0, 0x06, static_cast<std::uint8_t>(value)});
        }
        event({0xB0, 0x65, 0x7F});
        event({0xB0, 0x64, 0x7F});
    }
    event({0xC0, 0x06}); // harpsichord
    event({0x90, kKey, 100});
    PutDelta(track, 2 * 960);
    track.insert(track.end(), {0x80, kKey, 0x00});
    event({0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    Put32(file, 6);
    Put16(file, 0); // one track
    Put16(file, 1);
    Put16(file, kTicksPerQuarter);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    Put32(file, static_cast<std::uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The median of --analyse's cents against equal temperament at 440 over
// 0.3 to 1.3 s of the note, when the pluck has passed.
double MedianCents(const fs::path &folder, bool tuned) {
    const fs::path midi = folder / (tuned ? "tuned.mid" : "plain.mid");
    const fs::path wav = folder / (tuned ? "tuned.wav" : "plain.wav");
    const std::vector<std::uint8_t> bytes = HarpsichordNote(tuned);
    testing::WriteFileText(midi, std::string(bytes.begin(), bytes.end()));
    const testing::ProgramResult rendered = testing::RunProgram(
        {HARMOVIK_FLUIDSYNTH, "-n", "-i", "-q", "-C", "0", "-R", "0", "-r", "48000", "-T", "wav",
         "-O", "s16", "-F", wav.string(), HARMOVIK_SOUND_FONT, midi.string()});
    EXPECT_EQ(rendered.status, 0) << rendered.err;

    const std::vector<std::string> args = {"harmovik", "--analyse", wav.string(), "--format",
                                           "csv"};
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(RunDisplayFreeCommand(static_cast<int>(argv.size()), argv.data(), out, err), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    std::vector<double> cents;
    while (std::getline(lines, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        double time = 0, hz = 0, target = 0, deviation = 0;
        std::string note;
        int octave = 0;
        fields >> time >> hz >> note >> octave >> target >> deviation;
        if (time >= 0.3 && time < 1.3) {
            EXPECT_EQ(note + std::to_string(octave), "A3") << line;
            cents.push_back(deviation);
        }
    }
    EXPECT_GE(cents.size(), 8u) << out.str();
    if (cents.empty())
        return 0.0;
    std::sort(cents.begin(), cents.end());
    return cents[cents.size() / 2];
}

TEST(HarpsichordAnalyse, ASingleNoteTuningChangeOfTwentyCentsReadsAsTwenty) {
    const testing::ScratchFolder folder("harmovik-harpsichord-");
    const double plain = MedianCents(folder.path(), false);
    const double tuned = MedianCents(folder.path(), true);
    EXPECT_NEAR(tuned - plain, 20.0, 0.3) << "plain " << plain << ", tuned " << tuned;
}

} // namespace
} // namespace harmovik
