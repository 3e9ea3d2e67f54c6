// Concert pitch: a tuning moved as a whole so that its A sounds at a chosen
// frequency, the intervals between its notes kept as closely as tenths of a
// hertz allow.
#pragma once

#include "core/tuning.h"

#include <stdexcept>

namespace harmovik {

// The lowest and highest concert pitch a person may choose: 100.0 to 1000.0 Hz.
inline constexpr Tenths kLowestConcertPitch = 1000;
inline constexpr Tenths kHighestConcertPitch = 10000;

// Why a tuning cannot be moved to the pitch asked for.
enum class ConcertPitchReason {
    PitchOutOfRange,  // outside kLowestConcertPitch..kHighestConcertPitch
    PitchNotPositive, // no frequency at all
    ANotPositive,     // the tuning's own A is not a positive frequency
    NoteOutsideTable, // a note would leave the range of the frequency table
};

// A tuning that cannot be moved to the pitch asked for: reason() for a view
// to word, what() the same in English.
class ConcertPitchError : public std::runtime_error {
public:
    explicit ConcertPitchError(ConcertPitchReason reason);
    ConcertPitchReason reason() const { return reason_; }

private:
    ConcertPitchReason reason_;
};

// `base` with every note multiplied by pitchA / base[A]: note p becomes
// RoundHalfEven(base[p] * pitchA / base[kSlotOfA]), worked out exactly in integers,
// so A lands exactly on pitchA and moving back to base[kSlotOfA] gives `base` again
// whenever no note was rounded twice. Throws ConcertPitchError when base's A
// is not a positive frequency, pitchA is not, or a note would leave the
// table: land outside kLowestUnwrappedNote..kHighestUnwrappedNote, where its
// octaves would wrap, or, being positive, round to 0 and fall silent.
MiddleOctave RescaleToConcertPitch(const MiddleOctave &base, Tenths pitchA);

// The exact pitches `baseExact` of the tuning `base` moved so that A sounds
// at `pitchA` tenths: each times pitchA over the base's exact A (exact
// ratios stay exact), and `baseExact` itself when pitchA is base's A, so
// that going back gives them back exactly. Throws ConcertPitchError when the
// base's exact A is not a positive frequency.
ExactPitches ConcertPitchExactPitches(const MiddleOctave &base, const ExactPitches &baseExact,
                                      Tenths pitchA);

} // namespace harmovik
