#include "app/intervals_mode.h"

#include "core/intervals.h"

#include <algorithm>
#include <string>

namespace harmovik::cli {

namespace {

enum class TableFormat { Text, Csv };

// --format, or else the output's suffix: .csv (any letter case) CSV, and
// anything else, a terminal included, aligned text.
TableFormat Format(const ModeContext &context) {
    return SecondFormatChosen(context, "text", "csv", ".csv") ? TableFormat::Csv
                                                              : TableFormat::Text;
}

void Intervals(const ModeContext &context) {
    const TableFormat format = Format(context);
    const LoadedTuning tuning = context.loadTuning();
    const IntervalTable intervals = TuningIntervals(tuning.exact);
    context.writeOutput(format == TableFormat::Csv ? IntervalsCsv(intervals)
                                                   : IntervalsText(intervals));
}

} // namespace

Mode IntervalsMode() {
    Mode mode;
    mode.option = "--intervals";
    mode.output = OutputKind::Text;
    mode.outputValue = "FILE";
    mode.outputName = "the table of intervals";
    mode.takesTuning = true;
    mode.options = {
        {"--format", "text|csv",
         "aligned columns, or CSV with a header line and a point\n"
         "                      as decimal separator (default: csv for an output\n"
         "                      ending in .csv, else text)"},
    };
    mode.synopsis = "--intervals [TUNING] [--format text|csv] [--output FILE]";
    mode.summary = "prints the tuning's twelve fifths, major thirds and minor\n"
                   "                      thirds: both notes and their hertz, the size in\n"
                   "                      cents, the deviation from pure and the beats a\n"
                   "                      second";
    mode.run = Intervals;
    return mode;
}

} // namespace harmovik::cli
