#include "app/list_tunings_mode.h"

#include "core/builtin_tunings.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace harmovik::cli {

namespace {

// One a line, the name first, the titles in a column of their own, so that
// a script takes the first word and a person reads the rest.
void ListTunings(const ModeContext &context) {
    std::size_t width = 0;
    for (std::string_view name : kBuiltinTuningNames)
        width = std::max(width, name.size());
    std::string text;
    for (std::string_view name : kBuiltinTuningNames) {
        const std::optional<NamedTuning> tuning = FindBuiltinTuning(name);
        if (!tuning)
            throw std::logic_error("a built-in tuning without a load: " + std::string(name));
        text += std::string(name) + std::string(width - name.size() + 2, ' ') + tuning->name + "\n";
    }
    context.writeOutput(text);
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
                   "                      the tuning's title";
    mode.run = ListTunings;
    return mode;
}

} // namespace harmovik::cli
