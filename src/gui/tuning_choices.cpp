#include "gui/tuning_choices.h"

#include "core/temperaments.h"

namespace harmovik {

std::vector<TuningChoice> TargetTuningChoices() {
    std::vector<TuningChoice> choices = {{QStringLiteral("Arbejdsstemning"), {}}};
    for (const TuningListEntry &entry : TuningList())
        choices.push_back({QString::fromStdString(entry.title), entry.name});
    return choices;
}

ExactPitches ExactPitchesOf(const TuningChoice &choice, const TuningSession &session) {
    if (!choice.name.empty())
        if (const std::optional<NamedTuning> tuning = FindNamedTuning(choice.name))
            return tuning->exact;
    return session.exactPitches();
}

ExactMiddleOctave ExactMiddleOctaveOf(const TuningChoice &choice, const TuningSession &session) {
    return MiddleOctaveHertz(ExactPitchesOf(choice, session));
}

QString TuningTitle(const TuningChoice &choice, const TuningSession &session,
                    char decimalSeparator) {
    if (!choice.name.empty())
        return choice.caption;
    return QString::fromStdString(TuningNameText(session.name(), decimalSeparator));
}

} // namespace harmovik
