// The names of the twelve pitch classes as the window and the program's
// files and tables give them. H is the natural seventh degree; the flattened
// seventh is A#/Bb.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harmovik {

// Pitch class 0 (C) to 11 (H).
inline constexpr std::array<std::string_view, 12> kNoteNames = {
    "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "H",
};

// The name of pitch class 0 to 11; throws std::out_of_range for any other.
inline std::string_view NoteName(int pitchClass) {
    if (pitchClass < 0 || pitchClass >= static_cast<int>(kNoteNames.size()))
        throw std::out_of_range("pitch class " + std::to_string(pitchClass) + " is outside 0..11");
    return kNoteNames[static_cast<std::size_t>(pitchClass)];
}

// The same names as a Danish musician says them, for what a screen reader
// speaks: "C#/Db" read out letter by letter means nothing.
inline constexpr std::array<std::string_view, 12> kSpokenNoteNames = {
    "C", "Cis eller Des", "D", "Dis eller Es", "E", "F", "Fis eller Ges",
    "G", "Gis eller As",  "A", "Ais eller B",  "H",
};

// The spoken name of pitch class 0 to 11; throws std::out_of_range for any other.
inline std::string_view SpokenNoteName(int pitchClass) {
    NoteName(pitchClass); // the same range check
    return kSpokenNoteNames[static_cast<std::size_t>(pitchClass)];
}

} // namespace harmovik
