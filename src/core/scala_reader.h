// Reading Scala scales (.scl) and keyboard mappings (.kbm) into plain values,
// the tuning of every MIDI key the two give together, and the twelve
// frequencies of the middle octave this program plays.
#pragma once

#include "core/scala_error.h"
#include "core/scala_ratio.h"
#include "core/scala_text.h"
#include "core/tuning.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harmovik {

// One pitch line of a scale, as the file writes it.
struct ScalePitchLine {
    ScalaPitch pitch;
    std::string value;  // the value as written: "45/32", "1091.", "-5.0"
    std::string remark; // what follows the value on its line, UTF-8, often empty
    int line = 0;
};

struct Scale {
    std::string fileName;
    std::string description; // UTF-8, as written
    int noteCountLine = 0;
    std::vector<ScalePitchLine> pitches; // degrees 1 to N; degree N is the period

    std::int64_t noteCount() const { return static_cast<std::int64_t>(pitches.size()); }
    // Degree q*N + r is period^q * pitch(r), degree 0 being 1/1; any degree,
    // negative ones included. Only for a scale of at least one note.
    ScalaPitch pitchOfDegree(std::int64_t degree) const;
};

struct ReferenceFrequency {
    std::string text = "440.0"; // as written
    double hertz = 440.0;
    // The exact decimal value when written with at most 18 digits, so that
    // 261.6 is 2616/10 and not a binary approximation of it.
    std::optional<ScalaRatio> exact = ScalaRatio{440, 1};
};

struct KeyboardMapping {
    std::string fileName;
    std::int64_t size = 0; // 0: linear, key n plays degree n - middleKey
    std::int64_t firstKey = 0;
    std::int64_t lastKey = 127;
    std::int64_t middleKey = 60; // the key of degree 0
    std::int64_t referenceKey = 69;
    ReferenceFrequency frequency;
    std::int64_t formalOctaveDegree = 0; // 0: the scale's period
    // The entries present, in order; nothing for x. Missing ones are unmapped.
    std::vector<std::optional<std::int64_t>> degrees;

    // Where each value stands in the file (0 for the mapping a scale gets
    // without one).
    struct Lines {
        int size = 0, firstKey = 0, lastKey = 0, middleKey = 0, referenceKey = 0, frequency = 0,
            formalOctaveDegree = 0;
        std::vector<int> degrees;
    } lines;
};

// The mapping of a scale read alone: linear, degree 0 on key 60 (C), key 69
// (A) at 440 Hz.
KeyboardMapping DefaultKeyboardMapping();

// Each throws ScalaError for a file out of the format (see ScalaReason).
// Taken besides what ScalaLines takes: comment lines anywhere; blanks and
// tabs before a value; anything after it, glued on or not (the value is the
// longest number at the line's start: "2/1!Low_C3=131.4" is 2/1, "1091.!"
// is 1091 cents); blank lines among the pitches, skipped as comments are;
// ratio terms of any length (see PitchOfDecimalTerms).
Scale ReadScale(const ScalaText &file);
KeyboardMapping ReadKeyboardMapping(const ScalaText &file);

// A scale on the keys of a mapping: the degree and frequency of any MIDI
// key, by the format's own rules (the scale repeats at its period, or at the
// mapping's formal octave; no doubling).
class KeyboardTuning {
public:
    // Throws ScalaError: NoNotes for a scale of only 1/1, ReferenceKeyUnmapped.
    KeyboardTuning(Scale scale, KeyboardMapping mapping);

    const Scale &scale() const { return scale_; }
    const KeyboardMapping &mapping() const { return mapping_; }

    // The degree `key` plays; nothing when its entry is x or missing.
    std::optional<std::int64_t> degreeOfKey(std::int64_t key) const;
    // The interval from the reference key to `key`; nothing when unmapped.
    std::optional<ScalaPitch> pitchFromReference(std::int64_t key) const;
    // The frequency of a MIDI key, 0 to 127; nothing for a key outside that
    // range or the mapping's first to last key, or one unmapped.
    std::optional<double> hertz(std::int64_t key) const;
    // The same in tenths, rounded half to even (exactly where reference
    // frequency and ratios are exact); nothing also when it is not from 1 to
    // the largest Tenths.
    std::optional<Tenths> tenths(std::int64_t key) const;

private:
    Scale scale_;
    KeyboardMapping mapping_;
    ScalaPitch fromReference_; // the inverse of the reference key's pitch
};

struct ScalaTuning {
    MiddleOctave middleOctave{}; // MIDI keys 60 (C) to 71 (H), in tenths
    // The same keys as the file's cents and ratios and the mapping's
    // reference frequency give them, before rounding to tenths.
    ExactPitches exact{};
    std::string name; // the description, or the scale file's base name
    // What was read, so that a save can write it as it was written.
    Scale scale;
    std::optional<KeyboardMapping> mapping; // nothing: the scale came alone
};

// The twelve values of keys 60 to 71 under the scale's rules (and the
// mapping's, when there is one). Without a mapping, degree 0 sits on C and A
// (key 69) is exactly 440 Hz. Throws ScalaError for every refused file.
//
// Ratios are worked out exactly in 64-bit integers, so that a tie rounds
// half to even exactly; only when a term would overflow, and for cents, the
// frequency is reference * 2^(cents / 1200) in long double.
//
// Refused besides files out of the format: without a mapping a scale of
// other than 12 notes; a scale of no notes; a formal octave (the period, or
// the mapping's formal-octave degree) other than 2/1 (see IsOctave), since
// the outer octaves are derived by doubling; keys 60 to 71 outside the
// mapping's first to last key or unmapped; an unmapped reference key; any
// of the twelve frequencies below 0.05 Hz or at or above 53687091.15 Hz
// (tenths from 1 to kHighestUnwrappedNote), so that every tuning read can be
// written and its octaves up to four times as high fit the table.
ScalaTuning ReadScalaTuning(const ScalaText &scale, const std::optional<ScalaText> &mapping);

// The same from values already read; the name is left empty.
ScalaTuning ScalaTuningOf(const Scale &scale, const std::optional<KeyboardMapping> &mapping);

// The tuning's name: the description trimmed, control characters as blanks,
// or, when that is empty, the scale file's base name without its suffix.
std::string ScalaTuningName(const Scale &scale);

} // namespace harmovik
