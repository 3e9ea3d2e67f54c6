#include "app/tuning_guide_mode.h"
#include "core/tuning_target.h"

#include "app/offscreen_drawing.h"
#include "core/tuning_guide.h"
#include "gui/tuning_guide_sheet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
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

enum class GuideFormat { Text, Csv, Pdf };

// --format, or else the output's suffix: .csv CSV, .pdf PDF (in any letter
// case), anything else, a terminal included, aligned text.
GuideFormat Format(const ModeContext &context) {
    if (const std::optional<std::string> format = context.option("--format")) {
        if (*format == "text")
            return GuideFormat::Text;
        if (*format == "csv")
            return GuideFormat::Csv;
        if (*format == "pdf")
            return GuideFormat::Pdf;
        throw UsageError("--format takes text, csv or pdf, not '" + *format + "'");
    }
    const std::string output = context.option("--output").value_or("");
    return HasSuffix(output, ".csv")   ? GuideFormat::Csv
           : HasSuffix(output, ".pdf") ? GuideFormat::Pdf
                                       : GuideFormat::Text;
}

void Guide(const ModeContext &context) {
    const GuideFormat format = Format(context);
    const TemperamentOctave octave = Bearing(context);
    const ExactMiddleOctave tuning = MiddleOctaveHertz(context.loadTuning().exact);
    const std::vector<GuideRow> rows = TuningGuide(tuning, octave);
    if (format == GuideFormat::Csv) {
        context.writeOutput(TuningGuideCsv(rows));
        return;
    }
    const LoadedTuning named = context.loadTuning();
    if (format == GuideFormat::Text) {
        context.writeOutput(TuningGuideText(rows, named.name, tuning[kSlotOfA], octave));
        return;
    }
    QByteArray pdf;
    {
        const OffscreenDrawing drawing("the tuning guide");
        const QString title = QString::fromStdString(named.name);
        pdf = TuningGuidePdf(title, tuning[kSlotOfA], octave, rows,
                             MakeWheelTuning(title, named.exact));
    }
    context.writeOutput(std::span(reinterpret_cast<const std::uint8_t *>(pdf.constData()),
                                  static_cast<std::size_t>(pdf.size())),
                        "the tuning guide's PDF");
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
        {"--format", "text|csv|pdf",
         "aligned columns, CSV with a header line and a point as\n"
         "                      decimal separator, or an A4 sheet in Danish with the\n"
         "                      table and the temperament wheel (default: csv or pdf\n"
         "                      for an output ending in .csv or .pdf, else text)"},
    };
    mode.synopsis = "--tuning-guide [TUNING] [--bearing F3|C4] [--format text|csv|pdf]\n"
                    "                [--output FILE]";
    mode.summary = "prints the steps that set the tuning on an instrument by\n"
                   "                      ear from A4 (the fork): each note tuned against one\n"
                   "                      tuned before by octave, fifth or fourth, its beats a\n"
                   "                      second, and the thirds and sixths that check it";
    mode.run = Guide;
    return mode;
}

} // namespace harmovik::cli
