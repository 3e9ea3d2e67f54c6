// The window's three bars: the values a person can set on each and where it
// starts. The command line takes the same ranges and defaults.
#pragma once

namespace harmovik {

struct BarRange {
    int minimum;
    int maximum;
    int start; // the position at start-up, and the command line's default

    constexpr bool contains(int position) const {
        return position >= minimum && position <= maximum;
    }
};

// "Volumen": the amplitude factor of every chord of a phrase (P1).
inline constexpr BarRange kVolumeBar{0, 127, 60};

// "Længde": the unit every length of a phrase is a multiple of, in ms (P2);
// the readout shows ten times it.
inline constexpr BarRange kLengthBar{0, 100, 50};

// The transposition bar, vertical with its minimum at the top; its position
// gives the key (core/keys.h).
inline constexpr BarRange kTranspositionBar{-6, 7, 0};

} // namespace harmovik
