// Prints how far each note of every built-in tuning lies from equal
// temperament at the same A, in cents, from the core's exact pitches (what the
// boxes' tool tips show): one line per tuning and pitch, tab-separated, for
// scripts/cents-chart.py.
//
//   tuning<TAB>A<TAB>C<TAB>C#/Db ... H<TAB>name
//   just<TAB>440<TAB>+13.67<TAB>...<TAB>Ren stemning
#include "core/builtin_tunings.h"
#include "core/scala.h"
#include "core/tuning.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr const char *kNoteNames[12] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                        "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "H"};

bool PrintLine(const char *key, int pitchA, const harmovik::ExactPitches &exact, const char *name) {
    std::printf("%s\t%d", key, pitchA);
    for (int p = 0; p < 12; ++p) {
        const std::optional<double> cents = harmovik::CentsFromEqualTemperament(exact, p);
        if (!cents) {
            std::fprintf(stderr, "%s at %d: %s has no positive frequency\n", key, pitchA,
                         kNoteNames[p]);
            return false;
        }
        std::printf("\t%+.2f", *cents);
    }
    std::printf("\t%s\n", name);
    return true;
}

} // namespace

int main() {
    std::printf("tuning\tA");
    for (const char *note : kNoteNames)
        std::printf("\t%s", note);
    std::printf("\tname\n");

    // The tool tips' cents, from each tuning's exact pitches.
    bool ok = true;
    for (const int pitchA : {440, 415})
        for (const char *key : {"equal", "just", "pythagorean", "well-tempered"}) {
            const std::string name = std::string(key) + "-" + std::to_string(pitchA);
            const std::optional<harmovik::NamedTuning> tuning = harmovik::FindBuiltinTuning(name);
            ok = tuning && PrintLine(key, pitchA, tuning->exact, tuning->name.c_str()) && ok;
        }
    return ok ? 0 : 1;
}
