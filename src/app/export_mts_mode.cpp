#include "app/export_mts_mode.h"

#include "core/mts.h"

#include <algorithm>
#include <string>

namespace harmovik::cli {

namespace {

void ExportMts(const ModeContext &context) {
    const LoadedTuning tuning = context.loadTuning();
    const MtsExport file = BuildMtsFile(tuning.keys, tuning.exact, tuning.name);
    context.writeOutput(file.bytes);
    context.noteClampedKeys(file.clampedKeys);
    if (std::find(file.leftOut.begin(), file.leftOut.end(), MtsForm::ScaleOctave) !=
        file.leftOut.end())
        context.note("the Scale/Octave Tuning message is left out: a note lies more than "
                     "100 cents from equal temperament at A = 440 Hz");
    if (std::find(file.leftOut.begin(), file.leftOut.end(), MtsForm::BulkDump) !=
        file.leftOut.end())
        context.note("the Bulk Tuning Dump is left out");
}

} // namespace

Mode ExportMtsMode() {
    Mode mode;
    mode.option = "--export-mts";
    mode.output = OutputKind::File;
    mode.outputValue = "FILE.syx";
    mode.outputName = "the MIDI tuning file";
    mode.takesTuning = true;
    mode.synopsis = "--export-mts --output FILE.syx [TUNING]";
    mode.summary = "writes the tuning for a synthesizer (MIDI Tuning Standard):\n"
                   "                      a Bulk Tuning Dump of all 128 keys and, where every\n"
                   "                      note lies within 100 cents of equal temperament at\n"
                   "                      A = 440 Hz, the Scale/Octave Tuning message";
    mode.run = ExportMts;
    return mode;
}

} // namespace harmovik::cli
