#include "gui/tuning_choices.h"

#include "core/temperaments.h"

namespace harmovik {

std::vector<TuningChoice> TargetTuningChoices() {
    std::vector<TuningChoice> choices = {{QStringLiteral("Arbejdsstemning"), {}}};
    for (const TuningListEntry &entry : TuningList())
        choices.push_back({QString::fromStdString(entry.title), entry.name});
    return choices;
}

ExactMiddleOctave ExactMiddleOctaveOf(const TuningChoice &choice, const TuningSession &session) {
    if (!choice.name.empty())
        if (const auto octave = NamedExactMiddleOctave(choice.name))
            return *octave;
    ExactMiddleOctave octave{};
    const MiddleOctave tenths = session.middleOctave();
    for (std::size_t p = 0; p < octave.size(); ++p)
        octave[p] = tenths[p] / 10.0;
    return octave;
}

QString TuningTitle(const TuningChoice &choice, const TuningSession &session,
                    char decimalSeparator) {
    if (!choice.name.empty())
        return choice.caption;
    return QString::fromStdString(TuningNameText(session.name(), decimalSeparator));
}

} // namespace harmovik
