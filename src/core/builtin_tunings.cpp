#include "core/builtin_tunings.h"

namespace harmovik {

namespace {

struct BuiltinRow {
    std::string_view name;
    std::optional<Temperament> temperament; // none: equal temperament
    int pitchA;
};

constexpr std::array<BuiltinRow, kBuiltinTuningNames.size()> kBuiltinTunings = {{
    {kBuiltinTuningNames[0], std::nullopt, 440},
    {kBuiltinTuningNames[1], std::nullopt, 415},
    {kBuiltinTuningNames[2], Temperament::Just, 440},
    {kBuiltinTuningNames[3], Temperament::Just, 415},
    {kBuiltinTuningNames[4], Temperament::Pythagorean, 440},
    {kBuiltinTuningNames[5], Temperament::Pythagorean, 415},
    {kBuiltinTuningNames[6], Temperament::WellTempered, 440},
    {kBuiltinTuningNames[7], Temperament::WellTempered, 415},
}};

const BuiltinRow *FindRow(std::string_view name) {
    for (const BuiltinRow &row : kBuiltinTunings)
        if (row.name == name)
            return &row;
    return nullptr;
}

} // namespace

std::optional<NamedTuning> FindBuiltinTuning(std::string_view name) {
    const BuiltinRow *row = FindRow(name);
    if (!row)
        return std::nullopt;
    if (row->temperament) {
        // These three are defined by their tables: their tenths are exact.
        const MiddleOctave octave = PresetOctave(*row->temperament, row->pitchA);
        return NamedTuning{octave, TemperamentName(*row->temperament),
                           ExactPitchesOfTenths(octave)};
    }
    return NamedTuning{EqualTemperamentOctave(row->pitchA), kEqualTemperamentName,
                       EqualTemperamentPitches(row->pitchA)};
}

std::optional<FreqTable> BuiltinTuningTable(std::string_view name) {
    const std::optional<NamedTuning> tuning = FindBuiltinTuning(name);
    if (!tuning)
        return std::nullopt;
    return TableFromMiddleOctave(tuning->middleOctave);
}

FreqTable TableFromMiddleOctave(const MiddleOctave &middleOctave) {
    FreqTable table;
    table.setMiddleOctave(middleOctave);
    DeriveOctaves(table);
    return table;
}

} // namespace harmovik
