// The exact frequencies of the middle octave of the tuning the tuning
// options name, for the modes that measure against a tuning or plan its
// beats: the tables of tenths round every note, and a beat rate worked out
// from rounded notes can be off by a tenth of a beat.
#pragma once

#include "app/display_free_mode.h"
#include "core/tuning_target.h"

namespace harmovik::cli {

// C4 to H4 in hertz: a tuning by name as NamedExactMiddleOctave gives it; a
// Scala scale the frequencies of MIDI keys 60 to 71 under its mapping. --pitch then
// moves all twelve so that A sounds there. Throws as LoadTuning does.
ExactMiddleOctave ExactMiddleOctaveOf(const TuningOptions &source);

} // namespace harmovik::cli
