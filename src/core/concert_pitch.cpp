#include "core/concert_pitch.h"

#include <cstdint>

namespace harmovik {

namespace {

// numerator / denominator rounded to the nearest integer, an exact half to
// the even neighbour; denominator > 0.
std::int64_t DivideRoundingHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    if (remainder < 0) { // floor division
        remainder += denominator;
        --quotient;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

const char *ReasonText(ConcertPitchReason reason) {
    switch (reason) {
    case ConcertPitchReason::PitchOutOfRange:
        return "the concert pitch must lie between 100 and 1000 Hz";
    case ConcertPitchReason::PitchNotPositive:
        return "the concert pitch is not a positive frequency";
    case ConcertPitchReason::ANotPositive:
        return "the tuning's A is not a positive frequency";
    case ConcertPitchReason::NoteOutsideTable:
        return "a note would leave the range of the frequency table";
    }
    return "the tuning cannot be moved to that concert pitch";
}

} // namespace

ConcertPitchError::ConcertPitchError(ConcertPitchReason reason)
    : std::runtime_error(ReasonText(reason)), reason_(reason) {}

MiddleOctave RescaleToConcertPitch(const MiddleOctave &base, Tenths pitchA) {
    const Tenths baseA = base[kSlotOfA];
    if (baseA <= 0)
        throw ConcertPitchError(ConcertPitchReason::ANotPositive);
    if (pitchA <= 0)
        throw ConcertPitchError(ConcertPitchReason::PitchNotPositive);
    MiddleOctave result{};
    for (std::size_t p = 0; p < base.size(); ++p) {
        // |base[p]| < 2^31 and pitchA < 2^31: the product fits 63 bits.
        const std::int64_t value =
            DivideRoundingHalfEven(std::int64_t{base[p]} * pitchA, std::int64_t{baseA});
        if (value < kLowestUnwrappedNote || value > kHighestUnwrappedNote ||
            (base[p] > 0 && value == 0))
            throw ConcertPitchError(ConcertPitchReason::NoteOutsideTable);
        result[p] = static_cast<Tenths>(value);
    }
    return result;
}

ExactPitches ConcertPitchExactPitches(const MiddleOctave &base, const ExactPitches &baseExact,
                                      Tenths pitchA) {
    if (pitchA == base[kSlotOfA])
        return baseExact;
    const ExactPitch &a = baseExact[kSlotOfA];
    if (!(a.hertz > 0.0))
        throw ConcertPitchError(ConcertPitchReason::ANotPositive);

    std::optional<ExactRatio> exactFactor;
    if (a.ratio && a.ratio->numerator > 0)
        if (const std::optional<ExactRatio> newA = ReducedRatio(pitchA, 10))
            exactFactor = MultiplyRatios(*newA, {a.ratio->denominator, a.ratio->numerator});
    return ScaledExactPitches(baseExact, pitchA / 10.0, a.hertz, exactFactor);
}

} // namespace harmovik
