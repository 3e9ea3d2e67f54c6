// The keys the transposition bar offers: the name the key display shows and
// the offset in semitones every phrase is transposed by.
#pragma once

#include "core/bars.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace harmovik {

struct Key {
    std::string_view name; // as the key display shows it, blanks included
    int offset = 0;        // semitones added to every note, -2 to 9
    bool operator==(const Key &) const = default;
};

// The bar runs from -6 at the top to 7 at the bottom.
inline constexpr int kHighestKeyPosition = kTranspositionBar.minimum;
inline constexpr int kLowestKeyPosition = kTranspositionBar.maximum;

// The key at a position of the transposition bar: chromatically down from
// F#/Gb above C (-6) to A#/Bb below C (2), then A (offset 9) down to F (7).
// Nothing for a position outside the bar.
std::optional<Key> KeyAtBarPosition(int position);

// The offset of a key given by its display name without blanks ("F#/Gb",
// "C", "A#/Bb"), as the bar gives it; nothing for any other text.
std::optional<int> KeyOffsetForName(std::string_view name);

// The twelve names KeyOffsetForName takes, from the top of the bar down.
std::vector<std::string_view> KeyNames();

// The spellings of the twelve keys as musicians write them, C up to H: each
// sharp and flat by itself, H for the note a Danish musician calls H.
inline constexpr std::array<std::string_view, 17> kWrittenKeyNames = {
    "C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "H",
};

// The sharps and flats as Danish musicians say them, each with the written
// name it stands for. "b" is not among them: see WrittenKey::ambiguous.
struct SpokenKey {
    std::string_view spoken;  // "cis"
    std::string_view written; // "C#", one of kWrittenKeyNames
};
inline constexpr std::array<SpokenKey, 9> kDanishKeyNames = {{
    {"cis", "C#"},
    {"des", "Db"},
    {"dis", "D#"},
    {"es", "Eb"},
    {"fis", "F#"},
    {"ges", "Gb"},
    {"gis", "G#"},
    {"as", "Ab"},
    {"ais", "A#"},
}};

// What a key written by a person names.
struct WrittenKey {
    std::optional<int> offset; // as the bar gives that key; nothing when no key
    bool ambiguous = false;    // a bare B: B flat in Danish, H in English
    bool operator==(const WrittenKey &) const = default;
};

// Reads a key as musicians write it: one of kWrittenKeyNames, one of
// kDanishKeyNames or a display name ("A#/Bb"), in any letter case, with the
// signs U+266F and U+266D (UTF-8) for # and b. A bare B (either case) is
// refused as ambiguous; any other text is no key.
WrittenKey ReadWrittenKey(std::string_view text);

} // namespace harmovik
