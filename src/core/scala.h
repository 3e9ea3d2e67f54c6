// Scala scale (.scl) and keyboard mapping (.kbm) files: reading them into the
// twelve frequencies of the middle octave, writing the middle octave as such a
// pair, and the cents a frequency lies from equal temperament.
#pragma once

#include "core/tuning.h"

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harmovik {

// A file larger than this is refused before it is read.
inline constexpr std::size_t kMaxScalaFileSize = 1024 * 1024;

// A file that cannot be taken. what() names the file, the line (when the fault
// lies on one) and the reason in plain words, ready for a message box.
class ScalaError : public std::runtime_error {
public:
    ScalaError(std::string fileName, int line, std::string reason);
    const std::string &fileName() const { return fileName_; }
    int line() const { return line_; } // 0: the file as a whole
    const std::string &reason() const { return reason_; }

private:
    std::string fileName_;
    int line_;
    std::string reason_;
};

// A file's text with the name it is reported under (its base name).
struct ScalaText {
    std::string fileName;
    std::string text;
};

struct ScalaTuning {
    MiddleOctave middleOctave{}; // MIDI keys 60 (C) to 71 (H), in tenths
    std::string name;            // the description, or the scale file's base name
};

// The twelve values of keys 60 to 71 under the scale's rules (and the
// mapping's, when there is one). Without a mapping, degree 0 sits on C and A
// (key 69) is exactly 440 Hz. Throws ScalaError for every refused file.
//
// What is taken: comment lines (first character !) anywhere, LF or CR LF line
// ends, a last line without its line end, a UTF-8 byte order mark; the
// description in UTF-8, or else in Latin-1 (0x80 to 0x9F as the Windows
// variant has them), converted to UTF-8, control characters as blanks,
// trimmed; the scale's base name without extension when it is empty.
// Ratios are worked out exactly in 64-bit integers (a reference frequency
// written with up to 18 digits counts as an exact decimal), so a tie rounds
// half to even exactly; only when a term would overflow, and for cents, the
// frequency is reference * exp2(cents / 1200) in double.
//
// What is refused: a text longer than kMaxScalaFileSize; any line out of the
// format (an empty line where a value belongs included); without a mapping a
// scale of other than 12 notes; a scale of no notes; a formal octave (the
// period, or the mapping's formal-octave degree) other than exactly 2/1 as a
// ratio or within 1e-9 cents of 1200 in cents; keys 60 to 71 outside the
// mapping's first to last key or unmapped; an unmapped reference key; any
// of the twelve frequencies below 0.05 Hz or at or above 214748364.75 Hz
// (tenths from 1 to 2147483647), so that every tuning read can be written.
ScalaTuning ReadScalaTuning(const ScalaText &scale, const std::optional<ScalaText> &mapping);

struct ScalaPair {
    std::string scale;   // the .scl text
    std::string mapping; // the .kbm text
};

// The middle octave as a scale of exact ratios to C with `description` (on
// one line: control characters become blanks), and a mapping that tunes key
// 60 to C, its frequency written exactly in hertz with one decimal. Only
// standard syntax is written, and every positive table reads back to the same
// twelve values. Throws std::invalid_argument (with a plain message naming
// the note) when a frequency is zero or negative.
ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description);

} // namespace harmovik
