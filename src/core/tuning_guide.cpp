/*
 * Builds the plan for tuning a temperament by ear and works out the size, deviation and beat rate
 * of its intervals in a given tuning. TuningGuide walks kCircle, places the pitch classes in the
 * chosen octave and passes note and reference to a local function, which looks the span up in
 * kPure and has MakeRow fill a row. Tuned notes gather in a list that the checks look back over,
 * so the order of steps decides which checks appear. The CSV and text writers format finished
 * rows.
 */
#include "core/tuning_guide.h"

#include "core/note_names.h"
#include "core/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace harmovik {

namespace {

constexpr int kA = 9;
constexpr GuideNote kFork{kA, 4};

// The circle the steps go round: each note after the fork tuned against the
// note named beside it, the fork (A) first.
struct CircleStep {
    // Pitch classes, 0 for C to 11 for H; InOctave adds the octave later.
    int note;
    int reference;
};
// A reference has to stand as a note in an earlier row, because it must be tuned before another
// note can be set against it. The one row that names itself, A, means the fork.
constexpr std::array<CircleStep, 12> kCircle = {{
    {9, 9},  // A from the fork
    {4, 9},  // E from A
    {11, 4}, // H from E
    {6, 11}, // F# from H
    {1, 6},  // C# from F#
    {8, 1},  // G# from C#
    {3, 8},  // D# from G#
    {10, 3}, // A# from D#
    {2, 9},  // D from A
    {7, 2},  // G from D
    {0, 7},  // C from G
    {5, 0},  // F from C
}};

// The note of pitch class `p` inside the temperament octave.
GuideNote InOctave(int p, TemperamentOctave octave) {
    if (octave == TemperamentOctave::C4)
        return {p, 4};
    // Octave numbers change at C, so F (5) and above fall in octave 3 and the rest in octave 4: A
    // becomes A3, E becomes E4.
    return {p, p >= 5 ? 3 : 4}; // F3 to E4
}

GuideNote LowestNote(TemperamentOctave octave) {
    return octave == TemperamentOctave::C4 ? GuideNote{0, 4} : GuideNote{5, 3};
}

// Puts notes on one scale so they can be ordered and subtracted across octaves: A4 is 12 * 4 + 9 =
// 57, F3 is 41.
int Semitone(const GuideNote &note) {
    return 12 * note.octave + note.pitchClass;
}

struct Pure {
    GuideInterval interval;
    int semitones;
    int upperTimes; // the pure ratio: upper / lower = lowerTimes / upperTimes
    int lowerTimes; // beats |lowerTimes f1 - upperTimes f2|
};
// In a fifth the lower note's third partial meets the upper's second, hence 2 and 3 and the ratio
// 3/2.
constexpr std::array<Pure, 6> kPure = {{
    {GuideInterval::Octave, 12, 1, 2},
    {GuideInterval::Fifth, 7, 2, 3},
    {GuideInterval::Fourth, 5, 3, 4},
    {GuideInterval::MajorThird, 4, 4, 5},
    {GuideInterval::MinorThird, 3, 5, 6},
    {GuideInterval::MajorSixth, 9, 3, 5},
}};

// Goes by semitone count alone, so G#3 to C4, 4 semitones, is a major third however far the tuning
// puts it from 5/4. Other spans, such as 2 or 6, give null.
const Pure *PureSpanning(int semitones) {
    for (const Pure &pure : kPure)
        if (pure.semitones == semitones)
            return &pure;
    return nullptr;
}

GuideRow MakeRow(const ExactMiddleOctave &tuning, bool check, int step, GuideNote note,
                 GuideNote reference, const Pure &pure) {
    GuideRow row;
    row.check = check;
    row.step = step;
    row.note = note;
    row.reference = reference;
    row.interval = pure.interval;
    row.noteHz = NoteHz(tuning, note.pitchClass, note.octave);
    row.referenceHz = NoteHz(tuning, reference.pitchClass, reference.octave);
    // Lower and upper follow the notes' nominal places, not their frequencies: the ratio and beat
    // formulas need f1 to be the lower note, whichever of the two is being tuned.
    const bool noteLower = Semitone(note) < Semitone(reference);
    const double lower = noteLower ? row.noteHz : row.referenceHz;
    const double upper = noteLower ? row.referenceHz : row.noteHz;
    row.cents = 1200.0 * std::log2(upper / lower);
    // In equal temperament at 440 Hz, A3 to E4 is 220 to 329.628 Hz: 700 - 701.955 = -1.955 cents,
    // so narrow, and |3 * 220 - 2 * 329.628| is about 0.74 beats a second.
    row.deviationCents =
        row.cents - 1200.0 * std::log2(static_cast<double>(pure.lowerTimes) / pure.upperTimes);
    row.beatsHz = std::abs(pure.lowerTimes * lower - pure.upperTimes * upper);
    row.quality = std::abs(row.deviationCents) < kPureWithinCents ? IntervalQuality::Pure
                  : row.deviationCents > 0.0                      ? IntervalQuality::Wide
                                                                  : IntervalQuality::Narrow;
    return row;
}

std::string NoteField(const GuideNote &note) {
    return std::string(NoteName(note.pitchClass));
}

std::string OctaveField(const GuideNote &note) {
    return std::to_string(note.octave);
}

// The order must match the header in TuningGuideCsv, which joins these fields without quoting, so
// none may hold a comma.
std::vector<std::string> Fields(const GuideRow &row) {
    return {row.check ? "check" : "step",
            std::to_string(row.step),
            NoteField(row.note),
            OctaveField(row.note),
            NoteField(row.reference),
            OctaveField(row.reference),
            std::string(GuideIntervalName(row.interval)),
            FixedDecimals(row.noteHz, 3),
            FixedDecimals(row.referenceHz, 3),
            FixedDecimals(row.cents, 3),
            FixedDecimals(row.deviationCents, 3),
            FixedDecimals(row.beatsHz, 2),
            std::string(IntervalQualityName(row.quality))};
}

} // namespace

std::string_view GuideIntervalName(GuideInterval interval) {
    switch (interval) {
    case GuideInterval::Octave:
        return "octave";
    case GuideInterval::Fifth:
        return "fifth";
    case GuideInterval::Fourth:
        return "fourth";
    case GuideInterval::MajorThird:
        return "major-third";
    case GuideInterval::MinorThird:
        return "minor-third";
    case GuideInterval::MajorSixth:
        return "major-sixth";
    }
    throw std::invalid_argument("unknown interval");
}

double GuidePureRatio(GuideInterval interval) {
    for (const Pure &pure : kPure)
        if (pure.interval == interval)
            return static_cast<double>(pure.lowerTimes) / pure.upperTimes;
    throw std::invalid_argument("unknown interval");
}

// Takes the lower frequency whichever field holds it: A3 at 220 Hz with E4 above gives 3 * 220 =
// 660.
double CoincidingHz(const GuideRow &row) {
    for (const Pure &pure : kPure)
        if (pure.interval == row.interval)
            return pure.lowerTimes * std::min(row.noteHz, row.referenceHz);
    throw std::invalid_argument("unknown interval");
}

std::string_view IntervalQualityName(IntervalQuality quality) {
    switch (quality) {
    case IntervalQuality::Pure:
        return "pure";
    case IntervalQuality::Wide:
        return "wide";
    case IntervalQuality::Narrow:
        return "narrow";
    }
    throw std::invalid_argument("unknown quality");
}

std::vector<GuideRow> TuningGuide(const ExactMiddleOctave &tuning, TemperamentOctave octave) {
    std::vector<GuideRow> rows;
    // The fork counts as tuned from the start, so later notes are checked against A4 even where it
    // lies outside F3 to F4.
    std::vector<GuideNote> tuned = {kFork};
    int step = 0;
    const auto tune = [&](GuideNote note, GuideNote reference) {
        const int span = std::abs(Semitone(note) - Semitone(reference));
        // The circle and the closing octave yield spans of 12, 7 and 5; the exception catches a
        // change to kCircle or InOctave that breaks this.
        const Pure *pure = PureSpanning(span);
        if (pure == nullptr)
            throw std::logic_error("a step of " + std::to_string(span) + " semitones");
        ++step;
        rows.push_back(MakeRow(tuning, false, step, note, reference, *pure));
        // The checks: thirds and sixths to the notes tuned so far, lowest
        // first.
        std::vector<GuideNote> others = tuned;
        // Works on a copy taken before the new note joins `tuned`, so the note is not compared
        // with itself.
        std::sort(others.begin(), others.end(),
                  [](const GuideNote &a, const GuideNote &b) { return Semitone(a) < Semitone(b); });
        for (const GuideNote &other : others) {
            const int distance = std::abs(Semitone(note) - Semitone(other));
            const Pure *check = PureSpanning(distance);
            // Leaves thirds and sixths only. F#3, step 4 from F3, gets one check: A3 is 3
            // semitones away, while H3 at 5 and E4 at 10 drop out.
            if (check == nullptr || distance == 12 || distance == 7 || distance == 5)
                continue;
            rows.push_back(MakeRow(tuning, true, step, note, other, *check));
        }
        tuned.push_back(note);
    };
    for (const CircleStep &circle : kCircle) {
        const GuideNote note = InOctave(circle.note, octave);
        if (note == kFork)
            continue; // the fork is in the octave: nothing to tune
        // For the F3 octave InOctave would make A its own reference, a span of 0 with no row in
        // kPure; the self-reference is therefore read as the fork.
        const GuideNote reference =
            circle.note == circle.reference ? kFork : InOctave(circle.reference, octave);
        tune(note, reference);
    }
    const GuideNote lowest = LowestNote(octave);
    // Comes last because its reference is tuned in the circle. Going through `tune` gives the top
    // note checks too: F4 against G#3, C#4, D4 and A4.
    tune({lowest.pitchClass, lowest.octave + 1}, lowest);
    return rows;
}

std::string GuideNoteText(const GuideNote &note) {
    return NoteField(note) + OctaveField(note);
}

std::string TuningGuideCsv(const std::vector<GuideRow> &rows) {
    std::string csv = "kind,step,note,octave,reference,reference_octave,interval,note_hz,"
                      "reference_hz,cents,deviation_cents,beats_hz,quality\n";
    for (const GuideRow &row : rows) {
        const std::vector<std::string> fields = Fields(row);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += fields[i];
        }
        csv += '\n';
    }
    return csv;
}

std::string TuningGuideText(const std::vector<GuideRow> &rows, std::string_view tuningName,
                            double pitchA, TemperamentOctave octave) {
    const GuideNote lowest = LowestNote(octave);
    std::string text = "Tuning by ear: " + std::string(tuningName) +
                       ", A4 = " + FixedDecimals(pitchA, 3) + " Hz, temperament octave " +
                       GuideNoteText(lowest) + "-" +
                       GuideNoteText({lowest.pitchClass, lowest.octave + 1}) + "\n\n";
    std::vector<std::vector<std::string>> table = {{"step", "tune", "from", "interval", "Hz",
                                                    "from Hz", "cents", "from pure", "beats/s",
                                                    "quality"}};
    for (const GuideRow &row : rows) {
        // A check leaves the step column empty and names both its notes in the "from" column, the
        // step's note first.
        const std::string stepField = row.check ? "" : std::to_string(row.step);
        const std::string noteField = row.check ? "  check" : GuideNoteText(row.note);
        const std::string referenceField =
            row.check ? GuideNoteText(row.note) + "-" + GuideNoteText(row.reference)
                      : GuideNoteText(row.reference);
        table.push_back({stepField, noteField, referenceField,
                         std::string(GuideIntervalName(row.interval)), FixedDecimals(row.noteHz, 3),
                         FixedDecimals(row.referenceHz, 3), FixedDecimals(row.cents, 3),
                         FixedDecimals(row.deviationCents, 3), FixedDecimals(row.beatsHz, 2),
                         std::string(IntervalQualityName(row.quality))});
    }
    // The step number, notes and interval to the left; the rest to the right.
    text += AlignedColumns(table, 4);
    text += "\nThen the octaves outward from the temperament octave, each pure.\n";
    return text;
}

} // namespace harmovik
