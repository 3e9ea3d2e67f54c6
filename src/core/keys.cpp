#include "core/keys.h"

#include "core/text.h"

#include <algorithm>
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

std::optional<int> KeyOffsetForName(std::string_view name) {
    // The bar's own table, so that a name and its offset are stated once; the
    // two positions that share a name share the offset too.
    for (int position = kHighestKeyPosition; position <= kLowestKeyPosition; ++position) {
        const Key key = *KeyAtBarPosition(position);
        if (TrimSpaces(key.name) == name)
            return key.offset;
    }
    return std::nullopt;
}

std::vector<std::string_view> KeyNames() {
    std::vector<std::string_view> names;
    for (int position = kHighestKeyPosition; position <= kLowestKeyPosition; ++position) {
        const std::string_view name = TrimSpaces(KeyAtBarPosition(position)->name);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

} // namespace harmovik
