// The working tuning in the messages of the MIDI Tuning Standard: the bulk
// dump and the Scale/Octave message a .syx file holds, and the single-note
// change a MIDI file carries to a synthesizer.
#pragma once

#include "core/exact_pitch.h"
#include "core/scala_reader.h"
#include "core/tuning.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace harmovik {

inline constexpr int kMidiKeyCount = 128;
// The key slot 0 (C of the middle octave) sounds at; slot s is key 60 + s, so
// the table's slots -24..35 are keys 36..95.
inline constexpr int kKeyOfSlotZero = 60;
inline constexpr std::size_t kTuningNameSize = 16;
inline constexpr std::size_t kBulkDumpSize = 408;
inline constexpr std::size_t kScaleOctaveSize = 33;

// The frequency of MIDI key `key` (0..127) in hertz: its pitch class's exact
// pitch, doubled or halved to its octave (key 60 is C of the middle octave).
// Throws std::out_of_range for another key.
double KeyFrequency(const ExactPitches &pitches, int key);

// The frequency of every MIDI key, 0 to 127, in hertz.
using KeyFrequencies = std::array<double, kMidiKeyCount>;

// Each key at KeyFrequency.
KeyFrequencies KeyFrequenciesOf(const ExactPitches &pitches);

// The keys of a tuning read from a Scala scale and mapping whose size is not
// 12 (a 19-note scale on a linear mapping, say), where the octaves of the
// middle octave are not the keys' own: each key the mapping maps at the
// frequency it gives, moved with the tuning's A (`pitches` being the file's
// exact pitches moved by a concert pitch); the other keys, and every key of
// a mapping of size 12 or of a scale alone, at KeyFrequency.
KeyFrequencies KeyFrequenciesOf(const ExactPitches &pitches, const Scale &scale,
                                const std::optional<KeyboardMapping> &mapping);

// A frequency in the standard's three bytes: the equal-tempered key (A = 69
// at 440 Hz) at or below it, then a 14-bit fraction of a semitone, high seven
// bits first.
struct FrequencyData {
    std::array<std::uint8_t, 3> bytes{};
    // True when the frequency lay outside what the bytes can say (8.1758 Hz,
    // 00 00 00, to 13289.66 Hz, 7F 7F 7E; 7F 7F 7F means "no change") and
    // was set to that end instead.
    bool clamped = false;
    bool operator==(const FrequencyData &) const = default;
};

// The nearest step of 1/16384 semitone to `hertz`, clamped to the range; zero,
// negative and NaN frequencies clamp to the lowest.
FrequencyData EncodeFrequency(double hertz);

// The 16 name bytes: ASCII kept, æ ø å Æ Ø Å written ae oe aa AE OE AA, any
// other character (and any byte that is not UTF-8) as '?', cut to 16 and
// padded with spaces.
std::array<std::uint8_t, kTuningNameSize> TuningNameBytes(std::string_view utf8Name);

// A message and how many of its keys had to be clamped.
struct MtsMessage {
    std::vector<std::uint8_t> bytes;
    int clampedKeys = 0;
};

// The non-real-time Bulk Tuning Dump of all 128 keys for tuning program
// `program` (0..127), to every device.
MtsMessage BulkTuningDump(const ExactPitches &pitches, std::string_view name, std::uint8_t program);
// The same with each key at its given frequency.
MtsMessage BulkTuningDump(const KeyFrequencies &keys, std::string_view name, std::uint8_t program);

// The real-time Single Note Tuning Change setting `keys` (1 to 127 of them,
// each 0..127) of tuning program `program` to their exact frequencies.
// Throws std::invalid_argument for an empty or too long list or a key
// outside 0..127.
MtsMessage SingleNoteTuningChange(const ExactPitches &pitches, std::span<const int> keys,
                                  std::uint8_t program);

// Cents of pitch class p above (+) or below (-) equal temperament at A = 440
// Hz; nothing for a frequency that is not positive.
std::optional<double> CentsFromEqualTemperament440(const ExactPitches &pitches, int pitchClass);

// The real-time 2-byte Scale/Octave Tuning message for all sixteen channels,
// C to H from the exact pitches; nothing when a pitch class lies outside
// -100..+100 cents of equal temperament at A = 440 Hz, which it cannot say.
std::optional<std::vector<std::uint8_t>> ScaleOctaveTuning(const ExactPitches &pitches);

// The messages a .syx file can hold.
enum class MtsForm { BulkDump, ScaleOctave };

struct MtsExport {
    std::vector<std::uint8_t> bytes; // the whole .syx file
    int clampedKeys = 0;             // keys of the bulk dump set to the range's end
    std::vector<MtsForm> leftOut;    // forms the tuning could not be written in
};

// The .syx file of the working tuning: the bulk dump (tuning program 0), then
// the Scale/Octave message where every pitch class fits it.
MtsExport BuildMtsFile(const ExactPitches &pitches, std::string_view name);
// The same with the bulk dump's keys at their given frequencies.
MtsExport BuildMtsFile(const KeyFrequencies &keys, const ExactPitches &pitches,
                       std::string_view name);

} // namespace harmovik
