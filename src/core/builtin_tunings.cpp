#include "core/builtin_tunings.h"

namespace harmovik {

namespace {

struct BuiltinTuning {
    std::string_view name;
    std::optional<Temperament> temperament; // none: equal temperament
    int pitchA;
};

constexpr std::array<BuiltinTuning, kBuiltinTuningNames.size()> kBuiltinTunings = {{
    {kBuiltinTuningNames[0], std::nullopt, 440},
    {kBuiltinTuningNames[1], std::nullopt, 415},
    {kBuiltinTuningNames[2], Temperament::Just, 440},
    {kBuiltinTuningNames[3], Temperament::Just, 415},
    {kBuiltinTuningNames[4], Temperament::Pythagorean, 440},
    {kBuiltinTuningNames[5], Temperament::Pythagorean, 415},
    {kBuiltinTuningNames[6], Temperament::WellTempered, 440},
    {kBuiltinTuningNames[7], Temperament::WellTempered, 415},
}};

} // namespace

bool LoadBuiltinTuning(std::string_view name, FreqTable &table, TuningDisplay &display,
                       char decimalSeparator) {
    for (const BuiltinTuning &tuning : kBuiltinTunings) {
        if (tuning.name != name)
            continue;
        if (tuning.temperament)
            LoadPreset(table, *tuning.temperament, tuning.pitchA, display, decimalSeparator);
        else
            LoadEqualTemperament(table, tuning.pitchA, display, decimalSeparator);
        return true;
    }
    return false;
}

std::optional<FreqTable> BuiltinTuningTable(std::string_view name) {
    FreqTable table;
    TuningDisplay noWindow;
    if (!LoadBuiltinTuning(name, table, noWindow, '.'))
        return std::nullopt;
    return table;
}

FreqTable TableFromMiddleOctave(const std::array<Tenths, 12> &middleOctave) {
    FreqTable table;
    for (int p = 0; p < FreqTable::kPitchClasses; ++p)
        table.set(p, middleOctave[static_cast<std::size_t>(p)]);
    DeriveOctaves(table);
    return table;
}

} // namespace harmovik
