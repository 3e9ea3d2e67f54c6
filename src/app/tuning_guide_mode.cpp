#include "app/tuning_guide_mode.h"

#include "app/exact_middle_octave.h"
#include "core/tuning_guide.h"

#include <string>

namespace harmovik::cli {

namespace {

TemperamentOctave Bearing(const ModeContext &context) {
    const std::string text = context.option("--bearing").value_or("F3");
    if (text == "F3" || text == "f3")
        return TemperamentOctave::F3;
    if (text == "C4" || text == "c4")
        return TemperamentOctave::C4;
    throw UsageError("--bearing takes F3 or C4, not '" + text + "'");
}

void Guide(const ModeContext &context) {
    const bool csv = SecondFormatChosen(context, "text", "csv", ".csv");
    const TemperamentOctave octave = Bearing(context);
    const ExactMiddleOctave tuning = ExactMiddleOctaveOf(context.tuningOptions());
    const std::vector<GuideRow> rows = TuningGuide(tuning, octave);
    if (csv) {
        context.writeOutput(TuningGuideCsv(rows));
        return;
    }
    const LoadedTuning named = context.loadTuning();
    context.writeOutput(TuningGuideText(rows, named.name, tuning[9], octave));
}

} // namespace

Mode TuningGuideMode() {
    Mode mode;
    mode.option = "--tuning-guide";
    mode.output = OutputKind::Text;
    mode.outputValue = "FILE";
    mode.outputName = "the tuning guide";
    mode.takesTuning = true;
    mode.options = {
        {"--bearing", "F3|C4",
         "the octave the temperament is set in: F3-F4 (the\n"
         "                      default) or C4-C5"},
        {"--format", "text|csv",
         "aligned columns, or CSV with a header line and a point\n"
         "                      as decimal separator (default: csv for an output\n"
         "                      ending in .csv, else text)"},
    };
    mode.synopsis = "--tuning-guide [TUNING] [--bearing F3|C4] [--format text|csv]\n"
                    "                [--output FILE]";
    mode.summary = "prints the steps that set the tuning on an instrument by\n"
                   "                      ear from A4 (the fork): each note tuned against one\n"
                   "                      tuned before by octave, fifth or fourth, its beats a\n"
                   "                      second, and the thirds and sixths that check it";
    mode.run = Guide;
    return mode;
}

} // namespace harmovik::cli
