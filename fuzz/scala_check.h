// What every Scala fuzz target checks on each input, whatever the input was:
// the reader either refuses with a ScalaError whose message starts with the
// file's name, or gives twelve positive 32-bit values, and those values
// written out as a pair and read back are the same twelve again, both as
// exact ratios and as the file's own lines.
#pragma once

#include "core/scala_reader.h"
#include "core/scala_writer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace scala_fuzz {

[[noreturn]] inline void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "property violated: %s\n  %s\n", what, detail.c_str());
    std::abort();
}

inline bool StartsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

inline void CheckRead(const harmovik::ScalaText &scale,
                      const std::optional<harmovik::ScalaText> &mapping) {
    harmovik::ScalaTuning tuning;
    try {
        tuning = harmovik::ReadScalaTuning(scale, mapping);
    } catch (const harmovik::ScalaError &e) {
        const std::string message = e.what();
        if (e.fileName() != scale.fileName && !(mapping && e.fileName() == mapping->fileName))
            Fail("the message names another file", message);
        if (e.line() < 0 || !StartsWith(message, e.fileName() + (e.line() > 0 ? ", line " : ":")))
            Fail("the message does not start with the file and line", message);
        if (e.englishReason().empty() || message.find(e.englishReason()) == std::string::npos)
            Fail("the message holds no reason", message);
        return;
    } catch (const std::exception &e) {
        Fail("an exception other than ScalaError", e.what());
    }
    for (const harmovik::Tenths value : tuning.middleOctave)
        if (value < 1)
            Fail("an accepted value is not a positive frequency", std::to_string(value));
    if (!mapping && tuning.middleOctave[9] != 4400)
        Fail("without a mapping A is not 440 Hz", std::to_string(tuning.middleOctave[9]));

    const harmovik::ScalaPair pairs[] = {
        harmovik::WriteScalaTuning(tuning.middleOctave, tuning.name),
        harmovik::WriteScalaTuning(tuning.middleOctave, tuning.name, tuning.scale, tuning.mapping),
        harmovik::WriteScalaTuning(tuning.middleOctave, tuning.exact, tuning.name),
    };
    for (const harmovik::ScalaPair &pair : pairs) {
        harmovik::ScalaTuning back;
        try {
            back = harmovik::ReadScalaTuning({"back.scl", pair.scale},
                                             harmovik::ScalaText{"back.kbm", pair.mapping});
        } catch (const std::exception &e) {
            Fail("the written pair is refused",
                 std::string(e.what()) + "\n" + pair.scale + pair.mapping);
        }
        if (back.middleOctave != tuning.middleOctave)
            Fail("the written pair reads back differently", pair.scale + pair.mapping);
    }
}

} // namespace scala_fuzz
