// The tunings the tuner and the guide offer as their target: the working
// tuning first, then every tuning by name at its pitch, and the exact
// middle octave of each.
#pragma once

#include "core/session.h"
#include "core/tuning_target.h"

#include <QString>

#include <string>
#include <vector>

namespace harmovik {

struct TuningChoice {
    QString caption;  // "Arbejdsstemning", "Werckmeister III (1691), A = 440 Hz"
    std::string name; // a name --tuning takes; empty: the working tuning
};

std::vector<TuningChoice> TargetTuningChoices();

// The choice's exact pitches, and its middle octave C4 to H4 in hertz: a
// tuning by name as its definition gives them, the working tuning as the
// session keeps them.
ExactPitches ExactPitchesOf(const TuningChoice &choice, const TuningSession &session);
ExactMiddleOctave ExactMiddleOctaveOf(const TuningChoice &choice, const TuningSession &session);

// The caption of the tuning as the sheets name it: the working tuning by
// its own name, any other by its title.
QString TuningTitle(const TuningChoice &choice, const TuningSession &session,
                    char decimalSeparator);

} // namespace harmovik
