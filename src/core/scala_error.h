// Why a Scala scale (.scl) or keyboard mapping (.kbm) cannot be taken: a
// reason and the values it speaks of, so that every interface words it in its
// own language. what() is the English wording the command line prints.
#pragma once

#include "core/scala_ratio.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harmovik {

enum class ScalaReason {
    // The file as a whole.
    FileTooLarge, // bytes
    NotText,      // binary data, or UTF-16 without a byte order mark
    // Scale structure.
    NoDescription,  // no line that is not a comment
    NoNoteCount,    // the file ends after the description
    PitchesMissing, // pitchesRead of noteCount
    // A line's value (line, item, found).
    EmptyLine,            // item
    NotAWholeNumber,      // item, found
    NoteCountTooLarge,    // found
    OutOfRange,           // item, found, lowest, highest
    NotAPitch,            // found
    CentsTooLarge,        // found
    NegativeRatio,        // found
    ZeroRatio,            // found
    ZeroDenominator,      // found
    MappingEndsEarly,     // item: the file ends before it
    NotAFrequency,        // found
    FrequencyNotPositive, // found
    // A scale with its mapping, as this program uses them.
    NeedsTwelveNotes,      // noteCount: no mapping, other than 12 notes
    NoNotes,               // a scale of only 1/1
    PeriodNotOctave,       // pitch
    FormalOctaveNotOctave, // degree, pitch
    FirstKeyTooHigh,       // key
    LastKeyTooLow,         // key
    KeyUnmapped,           // key (the mapping says x on `line`)
    KeyMissing,            // key (the mapping ends before its entry)
    ReferenceKeyUnmapped,  // key
    FrequencyOutOfRange,   // key, hertz
    // A tuning that cannot be written as a Scala scale.
    NoteNotPositive, // key (of the middle octave), tenths
    // Files told apart by their suffix.
    MappingWithoutScale, // the file is a .kbm and no .scl came with it
    TwoScales,           // fileName is the second .scl
    TwoMappings,         // fileName is the second .kbm
    NotAScalaFile,       // neither .scl nor .kbm
    TooManyFiles,        // files: more than a scale and a mapping
    NoFiles,             // stays the last, so that a loop can reach every reason
};

// Which value of a file a reason speaks of.
enum class ScalaItem {
    None,
    NoteCount,
    MapSize,
    FirstKey,
    LastKey,
    MiddleKey,
    ReferenceKey,
    ReferenceFrequency,
    FormalOctaveDegree,
    MappingEntry, // a degree or x
};

// Everything a message about a refused file may name. Only the fields the
// reason lists (see ScalaReason) are set; the others keep their defaults.
struct ScalaProblem {
    ScalaReason reason = ScalaReason::NotText;
    std::string fileName; // as the caller named it (its base name), bytes as given
    int line = 0;         // 1-based; 0: the file as a whole
    ScalaItem item = ScalaItem::None;
    // The text from the file, readable: UTF-8, control characters as ?, cut
    // after 40 characters with "..." added.
    std::string found;
    std::int64_t bytes = 0;
    std::int64_t pitchesRead = 0;
    std::int64_t noteCount = 0;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    std::int64_t key = 0;    // a MIDI key, 0 to 127
    std::int64_t degree = 0; // a scale degree
    ScalaPitch pitch;
    double hertz = 0;
    std::int64_t tenths = 0; // a frequency of the window's table, in tenths of a hertz
    std::int64_t files = 0;
};

class ScalaError : public std::runtime_error {
public:
    explicit ScalaError(ScalaProblem problem);
    const ScalaProblem &problem() const { return problem_; }
    ScalaReason reason() const { return problem_.reason; }
    const std::string &fileName() const { return problem_.fileName; }
    int line() const { return problem_.line; } // 0: the file as a whole

    // what() without the file and line in front.
    std::string englishReason() const;

private:
    ScalaProblem problem_;
};

// The English wording of a problem's reason, as what() gives it after
// "FILE: " or "FILE, line N: ".
std::string EnglishScalaReason(const ScalaProblem &problem);

// The note name of a key of the middle octave, 60 (C) to 71 (H); empty for
// any other key.
std::string_view NoteNameOfKey(std::int64_t key);

// A pitch as messages show it: "3/1", or "1199.999999 cents" when it has no
// exact ratio (cents with up to ten significant digits).
std::string EnglishPitchText(const ScalaPitch &pitch);

} // namespace harmovik
