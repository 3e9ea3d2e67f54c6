// Prints how far each note of every built-in tuning lies from equal
// temperament at the same A, in cents, from the core's own frequency tables:
// one line per tuning and pitch, tab-separated, for scripts/cents-chart.py.
//
//   tuning<TAB>A<TAB>C<TAB>C#/Db ... H<TAB>name
//   just<TAB>440<TAB>+13.67<TAB>...<TAB>Ren stemning
#include "core/builtin_tunings.h"
#include "core/scala.h"
#include "core/tuning.h"

#include <cstdio>
#include <optional>

namespace {

constexpr const char *kNoteNames[12] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                        "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "H"};

harmovik::MiddleOctave MiddleOf(const harmovik::FreqTable &table) {
    harmovik::MiddleOctave octave{};
    for (int p = 0; p < 12; ++p)
        octave[static_cast<std::size_t>(p)] = table.at(p);
    return octave;
}

bool PrintLine(const char *key, int pitchA, const harmovik::FreqTable &table, const char *name) {
    const harmovik::MiddleOctave octave = MiddleOf(table);
    std::printf("%s\t%d", key, pitchA);
    for (int p = 0; p < 12; ++p) {
        const std::optional<double> cents = harmovik::CentsFromEqualTemperament(octave, p);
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
    using harmovik::Temperament;
    const struct {
        const char *key;
        Temperament temperament;
    } presets[] = {{"just", Temperament::Just},
                   {"pythagorean", Temperament::Pythagorean},
                   {"well-tempered", Temperament::WellTempered}};

    std::printf("tuning\tA");
    for (const char *note : kNoteNames)
        std::printf("\t%s", note);
    std::printf("\tname\n");

    bool ok = true;
    for (const int pitchA : {440, 415}) {
        harmovik::FreqTable table;
        table = harmovik::TableFromMiddleOctave(harmovik::EqualTemperamentOctave(pitchA));
        ok = PrintLine("equal", pitchA, table, harmovik::kEqualTemperamentName) && ok;
        for (const auto &preset : presets) {
            table =
                harmovik::TableFromMiddleOctave(harmovik::PresetOctave(preset.temperament, pitchA));
            ok = PrintLine(preset.key, pitchA, table,
                           harmovik::TemperamentName(preset.temperament)) &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
