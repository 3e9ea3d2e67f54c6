#include "app/list_tunings_mode.h"

#include "core/temperaments.h"

namespace harmovik::cli {

namespace {

// One a line, the name first, the titles in a column of their own, so that
// a script takes the first word and a person reads the rest.
void ListTunings(const ModeContext &context) {
    context.writeOutput(TuningListText());
}

} // namespace

Mode ListTuningsMode() {
    Mode mode;
    mode.option = "--list-tunings";
    mode.output = OutputKind::Text;
    mode.outputValue = "FILE";
    mode.outputName = "the list";
    mode.synopsis = "--list-tunings [--output FILE]";
    mode.summary = "lists the names --tuning takes, one a line, each with\n"
                   "                      the tuning's title and concert pitch: the window's\n"
                   "                      eight tunings, then the historical temperaments";
    mode.run = ListTunings;
    return mode;
}

} // namespace harmovik::cli
