// A plan for setting a temperament on an instrument by ear: from A4 at the
// concert pitch (the fork), the notes of one octave are tuned one at a time
// by fifths and fourths around the circle, each against a note tuned
// before it, to the beat rate of the partials the two share; the thirds and
// sixths between notes already tuned check each step. The octaves outward
// are tuned pure from it afterwards.
//
// The order is fixed, the same for every temperament. With the temperament
// octave F3-F4:
//   A3 from A4 (octave), E4 from A3 (fifth), H3 from E4 (fourth),
//   F#3 from H3 (fourth), C#4 from F#3 (fifth), G#3 from C#4 (fourth),
//   D#4 from G#3 (fifth), A#3 from D#4 (fourth), D4 from A3 (fourth),
//   G3 from D4 (fifth), C4 from G3 (fourth), F3 from C4 (fifth),
//   F4 from F3 (octave).
// With C4-C5 each note of that circle moves into C4-H4, which makes some
// fifths fourths and the other way round; A4, the fork, is in that octave
// already, so the first step is E4:
//   E4 from A4 (fourth), H4 from E4 (fifth), F#4 from H4 (fourth),
//   C#4 from F#4 (fourth), G#4 from C#4 (fifth), D#4 from G#4 (fourth),
//   A#4 from D#4 (fifth), D4 from A4 (fifth), G4 from D4 (fourth),
//   C4 from G4 (fifth), F4 from C4 (fourth), C5 from C4 (octave).
#pragma once

#include "core/tuning_target.h"

#include <string>
#include <string_view>
#include <vector>

namespace harmovik {

// The octave the temperament is set in: F3-F4 or C4-C5.
enum class TemperamentOctave { F3, C4 };

enum class GuideInterval { Octave, Fifth, Fourth, MajorThird, MinorThird, MajorSixth };

// "octave", "fifth", "fourth", "major-third", "minor-third", "major-sixth".
std::string_view GuideIntervalName(GuideInterval interval);

// The pure interval's ratio, upper note over lower: 2, 3/2, 4/3, 5/4, 6/5,
// 5/3.
double GuidePureRatio(GuideInterval interval);

// Pure when it lies within 0.01 cent of pure.
enum class IntervalQuality { Pure, Wide, Narrow };

// "pure", "wide", "narrow".
std::string_view IntervalQualityName(IntervalQuality quality);

// Deviations under this many cents count as pure.
inline constexpr double kPureWithinCents = 0.01;

struct GuideNote {
    int pitchClass = 0; // 0 = C ... 11 = H
    int octave = 0;     // scientific numbering, A4 the fork
    bool operator==(const GuideNote &) const = default;
};

// One row of the plan: a step (a note tuned against one tuned before) or a
// check (an interval between two notes tuned, confirming the step it
// follows).
struct GuideRow {
    bool check = false;
    int step = 0;        // 1 for the first step; a check's is the step it confirms
    GuideNote note;      // the note tuned (a check: the step's note)
    GuideNote reference; // the note it is tuned against (a check: the other note)
    GuideInterval interval = GuideInterval::Octave;
    double noteHz = 0.0;
    double referenceHz = 0.0;
    double cents = 0.0;          // the interval's size, lower note to upper
    double deviationCents = 0.0; // its size less the pure one's: negative is narrow
    // The beats of the partials the two share, with f1 < f2 the two notes:
    // fifth |3 f1 - 2 f2|, fourth |4 f1 - 3 f2|, major third |5 f1 - 4 f2|,
    // major sixth |5 f1 - 3 f2|, minor third |6 f1 - 5 f2|, octave |2 f1 - f2|.
    double beatsHz = 0.0;
    IntervalQuality quality = IntervalQuality::Pure;
};

// The frequency where the row's two notes have partials that nearly meet,
// the lower note's: 2 f1 for an octave, 3 f1 for a fifth, 4 f1 for a
// fourth, 5 f1 for a major third or sixth, 6 f1 for a minor third.
double CoincidingHz(const GuideRow &row);

// The plan for the tuning: its steps in the fixed order, each followed by
// its checks (every major and minor third and major sixth between the
// step's note and a note tuned before it, the fork included, lowest other
// note first).
std::vector<GuideRow> TuningGuide(const ExactMiddleOctave &tuning, TemperamentOctave octave);

// The note's name and octave as the tables write it: "F#/Gb3".
std::string GuideNoteText(const GuideNote &note);

// The command line's forms, every number with a point: frequencies and
// cents with three decimals, beats with two.
// CSV: the header
// `kind,step,note,octave,reference,reference_octave,interval,note_hz,reference_hz,cents,deviation_cents,beats_hz,quality`
// and one line for each row.
std::string TuningGuideCsv(const std::vector<GuideRow> &rows);
// Text: a line naming the tuning, its pitch and the octave, the rows in
// aligned columns (checks indented under their step) and a closing line on
// the octaves outward.
std::string TuningGuideText(const std::vector<GuideRow> &rows, std::string_view tuningName,
                            double pitchA, TemperamentOctave octave);

} // namespace harmovik
