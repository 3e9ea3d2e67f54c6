// The working frequency table and everything that sets or shows its values.
#pragma once

#include "core/exact_pitch.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harmovik {

// Every frequency is a count of tenths of a hertz: 4400 is 440 Hz.
using Tenths = std::int32_t;

// 60 slots, -24 to 35. Slot 12 * o + p is pitch class p (0 = C ... 11 = H)
// in octave o (-2 to 2) relative to the middle octave; slots 0 to 11 are the
// middle octave, the only one ever set from outside.
class FreqTable {
public:
    static constexpr int kLowestSlot = -24;
    static constexpr int kHighestSlot = 35;
    static constexpr int kSlotCount = kHighestSlot - kLowestSlot + 1;
    static constexpr int kPitchClasses = 12;

    static constexpr bool contains(int slot) { return slot >= kLowestSlot && slot <= kHighestSlot; }

    // Both throw std::out_of_range for a slot outside -24..35.
    Tenths at(int slot) const;
    void set(int slot, Tenths value);

    // Slots 0 to 11, C to H.
    std::array<Tenths, kPitchClasses> middleOctave() const;
    // Puts twelve values into slots 0 to 11; the outer octaves are left as
    // they are (DeriveOctaves derives them).
    void setMiddleOctave(const std::array<Tenths, kPitchClasses> &values);

    bool operator==(const FreqTable &) const = default;

private:
    std::array<Tenths, kSlotCount> slots_{};
};

// The twelve frequencies of the middle octave, C to H: all a tuning is.
using MiddleOctave = std::array<Tenths, FreqTable::kPitchClasses>;

// Pitch class 9, the A: the note a concert pitch names and every tuning is
// placed by.
inline constexpr int kSlotOfA = 9;

// Cents of pitch class p (0 = C ... 11 = H) above (+) or below (-) equal
// temperament placed at the middle octave's own A. Nothing when the note or
// A is not a positive frequency.
std::optional<double> CentsFromEqualTemperament(const MiddleOctave &middleOctave, int pitchClass);

// The same for exact pitches, at their own A.
std::optional<double> CentsFromEqualTemperament(const ExactPitches &pitches, int pitchClass);

// A failed text-to-frequency conversion; what() is the message the user sees.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nearest integer, an exact half going to the even neighbour: 1468.5 -> 1468,
// 1555.5 -> 1556. Every rounding in the program is this one.
double RoundHalfEven(double x);

// The decimal separator numbers are shown and read with, given the
// locale's decimal point: a printable ASCII character that cannot be taken
// for part of a number (not a digit, blank, sign or exponent letter) is used
// as it is; any other point, a non-ASCII one included, gives '.'.
char UsableDecimalSeparator(char32_t localeDecimalPoint);

// The text a frequency box shows: 4400 -> "440", 2616 -> "261.6", -5 -> "-0.5"
// (with `decimalSeparator` in place of the point).
std::string TenthsToText(Tenths value, char decimalSeparator);

// The value of a frequency box's text in tenths, rounded half to even on the
// typed decimal digits themselves. Accepted: blanks (not tabs) around an
// optional sign, digits with at most one `decimalSeparator`, an optional
// exponent (E or e, optional sign, digits; no digits means 0). A lone
// separator reads 0. Throws ConversionError with
// "'<text>' is not a valid floating point value" for any other text and with
// "Invalid floating point operation" when the tenths leave the 32-bit range.
Tenths TextToTenths(std::string_view text, char decimalSeparator);

// Derives the four outer octaves from the middle octave: the octaves above
// are exact multiples (wrapping in 32 bits), the ones below rounded halves
// and quarters.
void DeriveOctaves(FreqTable &table);

// The middle-octave notes whose octave two up, four times as high, fits the
// table's 32 bits without wrapping: -536870912 to 536870911 tenths (about
// 53.7 MHz). A tuning read from a file or moved to a concert pitch keeps
// inside them; a box takes any 32-bit value and its octaves wrap.
inline constexpr Tenths kLowestUnwrappedNote = std::numeric_limits<Tenths>::min() / 4;
inline constexpr Tenths kHighestUnwrappedNote = std::numeric_limits<Tenths>::max() / 4;

inline constexpr const char *kEqualTemperamentName = "Ligesvævende stemning";

enum class Temperament { Just, Pythagorean, WellTempered };

// A tuning as a load gives it: the middle octave, C to H, its name, and the
// exact pitches its tenths are rounded from.
struct NamedTuning {
    MiddleOctave middleOctave{};
    std::string name;
    ExactPitches exact{};
    bool operator==(const NamedTuning &) const = default;
};

// The middle octave of equal temperament with A at `pitchA` hertz: note p is
// RoundHalfEven(2^((p - 9) / 12) * pitchA * 10), A exactly pitchA * 10.
// Throws std::invalid_argument for a pitch outside 1..100000 Hz.
MiddleOctave EqualTemperamentOctave(int pitchA);

// The middle octave of a tabulated tuning scaled so that its A lands exactly
// on `pitchA` hertz; throws as EqualTemperamentOctave does.
MiddleOctave PresetOctave(Temperament temperament, int pitchA);

// The reference table of a historical tuning (C = 249 Hz) and its name.
const std::array<Tenths, 12> &ReferenceTable(Temperament temperament);
const char *TemperamentName(Temperament temperament);

} // namespace harmovik
