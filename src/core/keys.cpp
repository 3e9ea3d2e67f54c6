#include "core/keys.h"

#include <array>
#include <cstddef>

namespace harmovik {

namespace {

// From the top of the bar (-6) to its bottom (7).
constexpr std::array<std::string_view, 14> kKeyNames = {
    "F#/Gb",  "    F", "    E", "D#/Eb", "    D ", "C#/Db", "    C ",
    "    H ", "A#/Bb", "    A", "G#/Ab", "    G",  "F#/Gb", "    F",
};

} // namespace

std::optional<Key> KeyAtBarPosition(int position) {
    if (position < kHighestKeyPosition || position > kLowestKeyPosition)
        return std::nullopt;
    int k = -position; // moving the thumb up raises the key
    const auto name = kKeyNames[static_cast<std::size_t>(position - kHighestKeyPosition)];
    // Below A#/Bb the key jumps up to A rather than falling further, so no
    // phrase leaves the frequency table's range.
    if (k < -2)
        k += 12;
    return Key{name, k};
}

} // namespace harmovik
