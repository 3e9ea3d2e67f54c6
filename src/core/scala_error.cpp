#include "core/scala_error.h"

#include "core/note_names.h"
#include "core/text.h"
#include "core/tuning.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace harmovik {

namespace {

std::string NumberText(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 10);
    return std::string(buffer.data(), result.ptr);
}

std::string KeyText(std::int64_t key) {
    std::string text = "key " + std::to_string(key);
    if (const std::string_view note = NoteNameOfKey(key); !note.empty())
        text += " (" + std::string(note) + ")";
    return text;
}

std::string ItemName(ScalaItem item) {
    switch (item) {
    case ScalaItem::None:
        return "value";
    case ScalaItem::NoteCount:
        return "note count";
    case ScalaItem::MapSize:
        return "map size";
    case ScalaItem::FirstKey:
        return "first key";
    case ScalaItem::LastKey:
        return "last key";
    case ScalaItem::MiddleKey:
        return "middle key";
    case ScalaItem::ReferenceKey:
        return "reference key";
    case ScalaItem::ReferenceFrequency:
        return "reference frequency";
    case ScalaItem::FormalOctaveDegree:
        return "formal octave degree";
    case ScalaItem::MappingEntry:
        return "scale degree or x";
    }
    return "value";
}

std::string Quoted(const std::string &found) {
    return "'" + found + "'";
}

constexpr const char *kNotOctave = "the octave 2/1 (1200 cents): the outer octaves are "
                                   "derived by doubling";
constexpr const char *kMiddleOctaveRetuned = "keys 60 to 71 (C to H) must all be retuned";
constexpr const char *kMiddleOctaveMapped = "keys 60 to 71 (C to H) must all be mapped";

// "1 note", "12 notes".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string WhatOf(const ScalaProblem &problem) {
    const std::string reason = EnglishScalaReason(problem);
    if (problem.fileName.empty())
        return reason;
    std::string what = Utf8OrReplacement(problem.fileName);
    if (problem.line > 0)
        what += ", line " + std::to_string(problem.line);
    return what + ": " + reason;
}

} // namespace

std::string_view NoteNameOfKey(std::int64_t key) {
    constexpr std::int64_t kKeyOfC = 60;
    if (key < kKeyOfC || key >= kKeyOfC + 12)
        return {};
    return kNoteNames[static_cast<std::size_t>(key - kKeyOfC)];
}

std::string EnglishPitchText(const ScalaPitch &pitch) {
    if (pitch.ratio)
        return std::to_string(pitch.ratio->num) + "/" + std::to_string(pitch.ratio->den);
    return NumberText(static_cast<double>(pitch.cents)) + " cents";
}

std::string EnglishScalaReason(const ScalaProblem &p) {
    const std::string found = Quoted(p.found);
    switch (p.reason) {
    case ScalaReason::FileTooLarge:
        return "the file is larger than 1 MiB (" + std::to_string(p.bytes) +
               " bytes): it is not a scale or keyboard mapping";
    case ScalaReason::NotText:
        return "the file is not a text file: it holds NUL bytes (binary data, or UTF-16 without "
               "a byte order mark)";
    case ScalaReason::NoDescription:
        return "the file holds no description and no note count: it is not a scale";
    case ScalaReason::NoNoteCount:
        return "the file ends after the description: the note count is missing";
    case ScalaReason::PitchesMissing:
        return "the file ends after " + std::to_string(p.pitchesRead) + " of its " +
               Counted(p.noteCount, "pitch", "pitches");
    case ScalaReason::EmptyLine:
        if (p.item == ScalaItem::MappingEntry)
            return "the line is empty: a degree or x is expected here";
        return "the line is empty: the " + ItemName(p.item) + " is expected here";
    case ScalaReason::NotAWholeNumber:
        return found + " is not a " + ItemName(p.item) + ": expected a whole number" +
               (p.item == ScalaItem::NoteCount ? " such as 12" : "");
    case ScalaReason::NoteCountTooLarge:
        return found + " is not a note count: it is too large";
    case ScalaReason::OutOfRange:
        return found + " is not a " + ItemName(p.item) + ": it must lie between " +
               std::to_string(p.lowest) + " and " + std::to_string(p.highest);
    case ScalaReason::NotAPitch:
        return found + " is not a pitch: expected a ratio such as 5/4, a whole number such as 2, "
                       "or cents such as 386.3";
    case ScalaReason::CentsTooLarge:
        return found + " is not a pitch: the number of cents is too large";
    case ScalaReason::NegativeRatio:
        return found + " is not a pitch: a ratio must be above zero (only cents, written with a "
                       "period, may be negative)";
    case ScalaReason::ZeroRatio:
        return found + " is not a pitch: a ratio must be above zero";
    case ScalaReason::ZeroDenominator:
        return found + " is not a pitch: the denominator is zero";
    case ScalaReason::MappingEndsEarly:
        return "the file ends before the " + ItemName(p.item) +
               ": it is not a complete keyboard mapping";
    case ScalaReason::NotAFrequency:
        return found + " is not a reference frequency: expected hertz such as 440.0";
    case ScalaReason::FrequencyNotPositive:
        return found + " is not a reference frequency: it must be above 0 Hz and finite";
    case ScalaReason::NeedsTwelveNotes:
        return "the scale has " + Counted(p.noteCount, "note", "notes") +
               ": without a keyboard mapping (.kbm) it needs exactly 12";
    case ScalaReason::NoNotes:
        return "the scale has no notes besides 1/1, so it has no octave to repeat at";
    case ScalaReason::PeriodNotOctave:
        return "the scale repeats at " + EnglishPitchText(p.pitch) + ", not at " + kNotOctave;
    case ScalaReason::FormalOctaveNotOctave:
        return "the formal octave, degree " + std::to_string(p.degree) + " of the scale, is " +
               EnglishPitchText(p.pitch) + ", not " + kNotOctave;
    case ScalaReason::FirstKeyTooHigh:
        return "the mapping retunes keys from " + std::to_string(p.key) + " on, but " +
               kMiddleOctaveRetuned;
    case ScalaReason::LastKeyTooLow:
        return "the mapping retunes keys up to " + std::to_string(p.key) + " only, but " +
               kMiddleOctaveRetuned;
    case ScalaReason::KeyUnmapped:
        return KeyText(p.key) + " is unmapped (x), but " + kMiddleOctaveMapped;
    case ScalaReason::KeyMissing:
        return KeyText(p.key) + " is unmapped: the mapping ends before its entry, but " +
               kMiddleOctaveMapped;
    case ScalaReason::ReferenceKeyUnmapped:
        return "the reference " + KeyText(p.key) +
               " is unmapped, so the mapping gives no key its frequency";
    case ScalaReason::FrequencyOutOfRange:
        return KeyText(p.key) + " would sound at " + NumberText(p.hertz) +
               " Hz: a frequency must lie between 0.1 Hz and " +
               TenthsToText(kHighestUnwrappedNote, '.') + " Hz";
    case ScalaReason::NoteNotPositive:
        return std::string(NoteNameOfKey(p.key)) + " is " +
               TenthsToText(static_cast<Tenths>(p.tenths), '.') +
               " Hz: a Scala scale needs positive frequencies";
    case ScalaReason::MappingWithoutScale:
        return "a keyboard mapping (.kbm) needs its scale (.scl): open the scale, or both "
               "together";
    case ScalaReason::TwoScales:
        return "a second scale: only one scale (.scl) can be opened at a time";
    case ScalaReason::TwoMappings:
        return "a second keyboard mapping: a scale takes one keyboard mapping (.kbm)";
    case ScalaReason::NotAScalaFile:
        return "not a Scala file: a scale ends in .scl and a keyboard mapping in .kbm";
    case ScalaReason::TooManyFiles:
        return std::to_string(p.files) +
               " files: at most a scale and its keyboard mapping can be opened";
    case ScalaReason::NoFiles:
        return "no file: a scale (.scl) is needed";
    }
    return "the file cannot be read";
}

ScalaError::ScalaError(ScalaProblem problem)
    : std::runtime_error(WhatOf(problem)), problem_(std::move(problem)) {}

std::string ScalaError::englishReason() const {
    return EnglishScalaReason(problem_);
}

} // namespace harmovik
