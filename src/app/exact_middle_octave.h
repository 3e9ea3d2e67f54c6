// The exact frequencies of the middle octave of the tuning the tuning
// options name, for the modes that measure against a tuning or plan its
// beats: the tables of tenths round every note, and a beat rate worked out
// from rounded notes can be off by a tenth of a beat.
#pragma once

#include "app/display_free_mode.h"
#include "core/tuning_target.h"

namespace harmovik::cli {

// C4 to H4 in hertz. Equal temperament is A 2^((p - 9) / 12); a historical
// temperament A 2^((c_p - c_A) / 1200) from its cents; the window's just,
// Pythagorean and well-tempered tables their tenths over ten; a Scala scale
// the frequencies of MIDI keys 60 to 71 under its mapping. --pitch then
// moves all twelve so that A sounds there. Throws as LoadTuning does.
ExactMiddleOctave ExactMiddleOctaveOf(const TuningOptions &source);

} // namespace harmovik::cli
