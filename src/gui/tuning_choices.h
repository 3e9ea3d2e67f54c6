// What a chosen tuning sounds at and how the windows title it: the working
// tuning and the stores as the session keeps them, a tuning by name as its
// definition gives it.
#pragma once

#include "core/session.h"
#include "core/tuning_choice.h"
#include "core/tuning_target.h"

#include <QString>

#include <string>

namespace harmovik {

// "Werckmeister III (1691), A = 440 Hz": a tuning by name as the choosers
// list it; the name itself when no list has it.
QString NamedTuningTitle(const std::string &name);

// The choice's exact pitches, and its middle octave C4 to H4 in hertz. A
// file's are the window's own: anything but a store or a tuning by name
// gives the working tuning's.
ExactPitches ExactPitchesOf(const TuningChoice &choice, const TuningSession &session);
ExactMiddleOctave ExactMiddleOctaveOf(const TuningChoice &choice, const TuningSession &session);

// The caption of the tuning as the sheets name it: the working tuning by
// its own name (its numbers with the session's decimal separator), a store
// by its name, a tuning by name by its title.
QString TuningTitle(const TuningChoice &choice, const TuningSession &session);

} // namespace harmovik
