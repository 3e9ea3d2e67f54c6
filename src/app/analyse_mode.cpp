/*
 * Measures the pitch in a WAV recording step by step and writes the findings as a table or as CSV.
 * Analyse settles the options and the tuning first, so that bad arguments stop the run before the
 * recording is read. It then decodes the file and hands the detector a longer stretch of samples
 * at each step, keeping a row of finished text cells wherever a note is found. Both formats are
 * made from those same rows at the end, so nothing is written if an earlier stage throws.
 * AnalyseMode describes all this to the command line and names Analyse as the function to run.
 */
#include "app/analyse_mode.h"

#include "core/file_io.h"
#include "core/note_names.h"
#include "core/pitch_detector.h"
#include "core/text.h"
#include "core/tuning_target.h"
#include "core/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace harmovik::cli {

namespace {

// Larger recordings than this are refused before they are read: an hour of
// stereo 24-bit sound at 48 kHz.
constexpr std::size_t kMaxRecordingSize = std::size_t{1} << 30;

// A row for every tenth of a second.
constexpr int kStepsPerSecond = 10;

// One character is enough because the choices are single digits: "3" gives 3, while "", "0", "12"
// and "3.0" all reach the error. Without the option the first choice applies.
int Partial(const ModeContext &context) {
    const std::optional<std::string> text = context.option("--partial");
    if (!text)
        return kFirstPartialChoice;
    if (text->size() == 1 && (*text)[0] >= '0' + kFirstPartialChoice &&
        (*text)[0] <= '0' + kLastPartialChoice)
        return (*text)[0] - '0';
    throw UsageError("--partial takes a whole number from 1 to 8, not '" + *text + "'");
}

// Step `step`'s start in seconds, two decimals: 12 -> "1.20".
std::string StepTime(std::size_t step) {
    return std::to_string(step / kStepsPerSecond) + "." + std::to_string(step % kStepsPerSecond) +
           "0";
}

void Analyse(const ModeContext &context) {
    const bool csv = SecondFormatChosen(context, "text", "csv", ".csv");
    const int partial = Partial(context);
    const std::filesystem::path input = context.modeValue();
    // RunModes compares the output only with the tuning's files, so the recording has to be
    // checked here, before the output could replace it.
    context.refuseOutputIs(input, "the recording " + input.string());
    const ExactMiddleOctave tuning = MiddleOctaveHertz(context.loadTuning().exact);

    const std::string bytes = ReadWholeFile(input, kMaxRecordingSize);
    WavRecording recording;
    try {
        recording = ReadWavRecording(
            std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    } catch (const WavFormatError &e) {
        // As a UsageError, a recording that cannot be decoded ends the program with status 2;
        // other failures, such as those of reading the file, pass through unchanged.
        throw UsageError(input.string() + ": " + e.what());
    }

    PitchDetector detector(recording.sampleRate);
    const std::span<const float> samples = recording.samples;
    std::vector<std::vector<std::string>> rows;
    const double rate = recording.sampleRate;
    // Steps go on while their start lies inside the recording, so a last, shorter step still
    // counts. With 10000 samples at 44100 Hz the steps start at 0, 4410 and 8820, and the third
    // ends at 10000 instead of 13230.
    for (std::size_t step = 0;
         static_cast<double>(step) * rate / kStepsPerSecond < static_cast<double>(samples.size());
         ++step) {
        // The step's measurement looks back from the step's end, never past it.
        const auto end =
            std::min(samples.size(), static_cast<std::size_t>(std::llround(
                                         static_cast<double>(step + 1) * rate / kStepsPerSecond)));
        // The detector is given everything from the start of the recording to the step's end, not
        // just the step's own samples.
        const auto reading = detector.measure(samples.first(end), partial);
        // A step without a reading leaves no row, so the times in the output can have gaps.
        if (!reading)
            continue;
        const std::optional<NoteTarget> target = NearestNote(tuning, reading->hz);
        if (!target)
            continue;
        rows.push_back({StepTime(step), FixedDecimals(reading->hz, 3),
                        std::string(NoteName(target->pitchClass)), std::to_string(target->octave),
                        FixedDecimals(target->hz, 3), FixedDecimals(target->cents, 2)});
    }

    std::string text;
    if (csv) {
        text = "time_s,hz,note,octave,target_hz,cents\n";
        for (const auto &row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                text += (i > 0 ? "," : "") + row[i];
            text += '\n';
        }
    } else {
        // The headings go in as an ordinary row, so that they count towards the column widths.
        rows.insert(rows.begin(), {"time s", "Hz", "note", "octave", "target Hz", "cents"});
        text = AlignedColumns(rows, 0); // every column to the right
    }
    context.writeOutput(text);
}

} // namespace

Mode AnalyseMode() {
    Mode mode;
    mode.option = "--analyse";
    mode.value = "FILE.wav";
    mode.output = OutputKind::Text;
    mode.outputValue = "FILE";
    mode.outputName = "the analysis";
    mode.takesTuning = true;
    mode.options = {
        {"--partial", "N",
         "measures the Nth partial, 1 to 8 (default 1), and shows\n"
         "                      its frequency divided by N: for low strings whose\n"
         "                      fundamental is weak"},
        {"--format", "text|csv",
         "aligned columns, or CSV with the header\n"
         "                      time_s,hz,note,octave,target_hz,cents (default: csv\n"
         "                      for an output ending in .csv, else text)"},
    };
    mode.synopsis = "--analyse FILE.wav [TUNING] [--partial N] [--format text|csv]\n"
                    "                [--output FILE]";
    mode.summary = "measures the note sounding in a recording (WAV: PCM of 8,\n"
                   "                      16, 24 or 32 bits, 32-bit float, any channels, 8 to\n"
                   "                      192 kHz) every 0.1 s: its frequency, the nearest\n"
                   "                      note of the tuning, that note's frequency and the\n"
                   "                      distance in cents";
    mode.run = Analyse;
    return mode;
}

} // namespace harmovik::cli
