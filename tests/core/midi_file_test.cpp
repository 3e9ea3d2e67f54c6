#include "core/midi_file.h"

#include "core/builtin_tunings.h"
#include "core/sound.h"
#include "core/temperaments.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using harmovik::testing::Bytes;
using harmovik::testing::Hex;

// The phrase's one track, read back: every event with its time in ticks.
struct Event {
    std::uint64_t tick = 0;
    Bytes bytes; // status and data, without the length of a SysEx or meta event
};

std::vector<Event> ReadTrack(const Bytes &file) {
    // MThd (14 bytes), then the one MTrk whose length must cover the rest.
    EXPECT_GE(file.size(), 22u);
    const std::size_t length = std::size_t{file[18]} << 24 | std::size_t{file[19]} << 16 |
                               std::size_t{file[20]} << 8 | file[21];
    EXPECT_EQ(22 + length, file.size());
    std::vector<Event> events;
    std::uint64_t tick = 0;
    std::size_t i = 22;
    auto next = [&]() -> std::uint8_t {
        if (i >= file.size())
            throw std::runtime_error("the track ends inside an event");
        return file[i++];
    };
    auto quantity = [&] {
        std::uint32_t value = 0;
        std::uint8_t b = 0;
        do {
            b = next();
            value = value << 7 | (b & 0x7Fu);
        } while (b & 0x80);
        return value;
    };
    while (i < file.size()) {
        tick += quantity();
        Event e{tick, {next()}};
        const std::uint8_t status = e.bytes[0];
        std::size_t count = 0;
        if (status == 0xFF) {
            e.bytes.push_back(next());
            count = quantity();
        } else if (status == 0xF0) {
            count = quantity();
        } else {
            count = (status & 0xF0) == 0xC0 ? 1 : 2;
        }
        for (std::size_t k = 0; k < count; ++k)
            e.bytes.push_back(next());
        events.push_back(e);
    }
    return events;
}

TEST(MidiVelocity, FromTheChordVolume) {
    struct Case {
        int volume, velocity;
    };
    const std::vector<Case> cases = {
        {0, 0},     // a rest
        {-3, 0},    // (no phrase makes one)
        {1, 1},     // 0.84, raised to the least that sounds
        {2, 2},     // 1.67
        {60, 50},   // 50.13: the volume bar's start
        {72, 60},   // 60.16: the cadence's accent at the start
        {76, 64},   // 63.5 exactly, to the even 64
        {127, 106}, // 106.11: the bar's top
        {152, 127}, // the accent at the bar's top
        {200, 127},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MidiVelocity(c.volume), c.velocity) << "volume " << c.volume;
}

TEST(ChordKeys, DistinctSlotsFromSixty) {
    struct Case {
        Degrees degrees;
        int keyOffset;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {{1, 3, 5, 1}, 0, {60, 64, 67}},        // the triad: its doubled C sounds once
        {{1, 3, 5, 1}, 9, {69, 73, 76}},        // in A
        {{1, 1, 1, 1}, 0, {60}},                // a scale note
        {{3, 1, -2, -13}, 0, {36, 55, 60, 64}}, // the cadence's lowest bass, slot -24
        // In A#/Bb the bass of the last chord folds up an octave, to slot -14.
        {{1, -2, -4, -13}, -2, {46, 50, 53, 58}},
        // Folding can make a unison of two degrees: slot -13 both times.
        {{1, -13, 1, -13}, -13, {47}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChordKeys({c.degrees, 100, 60}, c.keyOffset), c.keys) << "key " << c.keyOffset;
}

// Made-up pitches with worked bytes: C 263.2 Hz (3C 0D 26), E 415 Hz
// (43 7E 30), G 440 Hz (45 00 00).
TEST(PhraseAsMidiFile, TheTriadByteForByte) {
    ExactPitches table{};
    table[0].hertz = 263.2;
    table[4].hertz = 415.0;
    table[7].hertz = 440.0;
    const Phrase triad = TriadPhrase({60, 50}); // C E G C, 2500 ms at volume 60
    const Bytes expected = {
        // MThd: type 0, one track, 11025 ticks a quarter note (2B 11)
        0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x2B, 0x11,
        // MTrk, 94 bytes
        0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x5E,
        // a quarter note a second: 1000000 us
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
        // Single Note Tuning Change of program 0, three keys, 19 bytes after F0
        0x00, 0xF0, 0x13, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x03, //
        0x3C, 0x3C, 0x0D, 0x26, 0x40, 0x43, 0x7E, 0x30, 0x43, 0x45, 0x00, 0x00, 0xF7,
        // RPN 4 (tuning bank) 0, RPN 3 (tuning program) 0, RPN closed
        0x00, 0xB0, 0x65, 0x00, 0x00, 0xB0, 0x64, 0x04, 0x00, 0xB0, 0x06, 0x00, //
        0x00, 0xB0, 0x65, 0x00, 0x00, 0xB0, 0x64, 0x03, 0x00, 0xB0, 0x06, 0x00, //
        0x00, 0xB0, 0x65, 0x7F, 0x00, 0xB0, 0x64, 0x7F,
        // Church Organ
        0x00, 0xC0, 0x13,
        // C, E and G at velocity 50
        0x00, 0x90, 0x3C, 0x32, 0x00, 0x90, 0x40, 0x32, 0x00, 0x90, 0x43, 0x32,
        // 27562 samples (2500 ms at 11025 Hz) later, 81 D7 2A: released
        0x81, 0xD7, 0x2A, 0x80, 0x3C, 0x40, 0x00, 0x80, 0x40, 0x40, 0x00, 0x80, 0x43, 0x40,
        // end of track
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Hex(PhraseAsMidiFile(triad, table, 0)), Hex(expected));
}

// The standard says 8.1758 to 13289.66 Hz: 8.1 Hz and 0.1 Hz lie below it,
// 13289.7 Hz above; the file is the same, the keys set to the range's ends.
TEST(BuildMidiFile, CountsTheTriadsKeysClampedToTheStandardsRange) {
    struct Case {
        const char *label;
        Tenths c, e, g;
        int clamped;
    };
    const Phrase triad = TriadPhrase({60, 50}); // keys 60, 64 and 67
    for (const Case &c :
         {Case{"all within", 2616, 3296, 3920, 0}, Case{"C at 8.1 Hz", 81, 3296, 3920, 1},
          Case{"C at 0.1 Hz, E at 13289.7 Hz", 1, 132897, 3920, 2},
          Case{"all beyond", 1, 132897, 200000, 3}}) {
        MiddleOctave octave{};
        octave[0] = c.c;
        octave[4] = c.e;
        octave[7] = c.g;
        const ExactPitches table = ExactPitchesOfTenths(octave);
        const MidiFileExport file = BuildMidiFile(triad, table, 0);
        EXPECT_EQ(file.clampedKeys, c.clamped) << c.label;
        EXPECT_EQ(Hex(file.bytes), Hex(PhraseAsMidiFile(triad, table, 0))) << c.label;
    }
    // A key the phrase does not play is not counted: H far beyond the range.
    MiddleOctave octave = BuiltinTuningTable("equal-440")->middleOctave();
    octave[11] = 1;
    EXPECT_EQ(BuildMidiFile(triad, ExactPitchesOfTenths(octave), 0).clampedKeys, 0);
}

TEST(PhraseAsMidiFile, RestsAndEmptyChordsOnlyPassTime) {
    const Phrase phrase = {
        {{1, 1, 1, 1}, 100, 60}, // 1102 samples (1102.5), 88 4E
        {{1, 1, 1, 1}, 100, 0},  // a rest
        {{3, 3, 3, 3}, 0, 90},   // no samples: nothing sounds
        {{5, 5, 5, 5}, 100, 152},
        {{5, 5, 5, 5}, 50, 0}, // a last rest the file lasts to: 551 samples, 84 27
    };
    const Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06,
                            0x00, 0x00, 0x00, 0x01, 0x2B, 0x11,             //
                            0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x22, //
                            0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,       //
                            0x00, 0xC0, 0x13,                               //
                            0x00, 0x90, 0x3C, 0x32,                         //
                            0x88, 0x4E, 0x80, 0x3C, 0x40,                   //
                            0x88, 0x4E, 0x90, 0x43, 0x7F,                   //
                            0x88, 0x4E, 0x80, 0x43, 0x40,                   //
                            0x84, 0x27, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Hex(PhraseAsUntunedMidiFile(phrase, 0)), Hex(expected));

    // Nothing sounding: no tuning either, just the tempo, the organ and the end.
    const ExactPitches table = FindNamedTuning("just-440").value().exact;
    const Bytes silent = PhraseAsMidiFile(TriadPhrase({60, 0}), table, 0);
    EXPECT_EQ(Hex(Bytes(silent.begin() + 14, silent.end())),
              "4D 54 72 6B 00 00 00 0E 00 FF 51 03 0F 42 40 00 C0 13 00 FF 2F 00");
}

// The cadence against its WAV rendering: every chord starts where its clip
// starts, the file ends where the samples end, and the tuning message
// names exactly the keys that sound.
TEST(PhraseAsMidiFile, TheCadenceKeepsTheTimesOfItsWav) {
    const FreqTable table = BuiltinTuningTable("just-415").value();
    const ExactPitches exact = FindNamedTuning("just-415").value().exact;
    const Phrase cadence = CadencePhrase({60, 50});
    const std::vector<Event> events = ReadTrack(PhraseAsMidiFile(cadence, exact, 0));

    std::vector<std::uint64_t> clipStarts;
    std::uint64_t wavEnd = 0;
    for (const Chord &chord : cadence) {
        clipStarts.push_back(wavEnd);
        wavEnd += ChordClip(table, 0, chord).size() - kWavClipHeadSize;
    }
    EXPECT_EQ(wavEnd, RenderPhrase(cadence, table, 0).size());

    std::vector<std::uint64_t> chordStarts; // the first note-on of each onset
    std::vector<int> firstKeys;
    std::vector<int> velocities;
    int sounding = 0;
    for (const Event &e : events) {
        if (e.bytes[0] == 0x90) {
            if (chordStarts.empty() || chordStarts.back() != e.tick) {
                chordStarts.push_back(e.tick);
                firstKeys.push_back(e.bytes[1]);
                velocities.push_back(e.bytes[2]);
            }
            ++sounding;
        } else if (e.bytes[0] == 0x80) {
            --sounding;
        }
    }
    EXPECT_EQ(sounding, 0);
    // Sixteen chords, the ninth a rest.
    std::vector<std::uint64_t> expectedStarts = clipStarts;
    expectedStarts.erase(expectedStarts.begin() + 8);
    EXPECT_EQ(chordStarts, expectedStarts);
    ASSERT_EQ(events.back().bytes, (Bytes{0xFF, 0x2F})); // end of track
    EXPECT_EQ(events.back().tick, wavEnd);

    // The run up from C below middle C (degree -6: slot -12) to middle C,
    // its seventh note H the accent (72 -> 60), then the lowest key of each
    // chord: the bass, down to C two octaves below (slot -24, key 36).
    EXPECT_EQ(firstKeys, (std::vector<int>{48, 50, 52, 53, 55, 57, 59, 60, //
                                           36, 40, 41, 45, 41, 43, 36}));
    EXPECT_EQ(velocities, (std::vector<int>{50, 50, 50, 50, 50, 50, 60, 50, //
                                            50, 50, 50, 50, 50, 50, 50}));

    // The first event after the tempo: the tuning of every key used, sorted.
    ASSERT_GE(events.size(), 2u);
    const Bytes &sysEx = events[1].bytes;
    ASSERT_GE(sysEx.size(), 8u);
    EXPECT_EQ(Hex(Bytes(sysEx.begin(), sysEx.begin() + 6)), "F0 7F 7F 08 02 00");
    std::vector<int> tuned;
    for (std::size_t k = 7; k + 3 < sysEx.size(); k += 4)
        tuned.push_back(sysEx[k]);
    EXPECT_EQ(static_cast<std::size_t>(sysEx[6]), tuned.size());
    EXPECT_EQ(tuned,
              (std::vector<int>{36, 40, 41, 43, 45, 48, 50, 52, 53, 55, 57, 59, 60, 62, 64}));
}

TEST(PhraseAsMidiFile, AChordTooLongForADeltaTime) {
    const Phrase phrase = {{{1, 1, 1, 1}, std::numeric_limits<std::int32_t>::max(), 60}};
    EXPECT_THROW(PhraseAsUntunedMidiFile(phrase, 0), std::length_error);
    // 6.7 hours still fit: 24347000 ms are 268425675 samples, under 2^28.
    const Phrase longest = {{{1, 1, 1, 1}, 24'347'000, 60}};
    EXPECT_NO_THROW(PhraseAsUntunedMidiFile(longest, 0));
}

} // namespace
} // namespace harmovik
