#include "gui/tuning_choices.h"

#include "core/temperaments.h"

namespace harmovik {

QString NamedTuningTitle(const std::string &name) {
    for (const TuningListEntry &entry : TuningList())
        if (entry.name == name)
            return QString::fromStdString(entry.title);
    return QString::fromStdString(name);
}

ExactPitches ExactPitchesOf(const TuningChoice &choice, const TuningSession &session) {
    if (choice.kind == TuningChoice::Kind::Store && session.store(choice.store).used)
        return session.storeExactPitches(choice.store);
    if (choice.kind == TuningChoice::Kind::Named)
        if (const std::optional<NamedTuning> tuning = FindNamedTuning(choice.name))
            return tuning->exact;
    return session.exactPitches();
}

ExactMiddleOctave ExactMiddleOctaveOf(const TuningChoice &choice, const TuningSession &session) {
    return MiddleOctaveHertz(ExactPitchesOf(choice, session));
}

QString TuningTitle(const TuningChoice &choice, const TuningSession &session) {
    if (choice.kind == TuningChoice::Kind::Named)
        return NamedTuningTitle(choice.name);
    if (choice.kind == TuningChoice::Kind::Store && session.store(choice.store).used)
        return QString::fromStdString(session.store(choice.store).name);
    return QString::fromStdString(TuningNameText(session.name(), session.decimalSeparator()));
}

} // namespace harmovik
