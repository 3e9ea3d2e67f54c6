#include "core/keys.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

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

namespace {

// The text with the signs spelt in ASCII and every ASCII letter in lower case:
// "B\u266D" -> "bb", "A#/BB" -> "a#/bb".
std::string Folded(std::string_view text) {
    constexpr std::string_view kSharp = "\u266F", kFlat = "\u266D";
    std::string folded;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(kSharp)) {
            folded += '#';
            i += kSharp.size();
        } else if (text.substr(i).starts_with(kFlat)) {
            folded += 'b';
            i += kFlat.size();
        } else {
            const char c = text[i++];
            folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return folded;
}

// The display name a written key stands for, from the bar's own names, so
// each key's offset is stated once: the sharps and flats share the display
// name that holds them ("Db" is the "Db" of "C#/Db"), H is "H".
std::optional<std::string_view> DisplayNameFor(std::string_view folded) {
    for (const std::string_view shown : KeyNames()) {
        const std::string whole = Folded(shown);
        if (whole == folded)
            return shown;
        const std::size_t slash = whole.find('/');
        if (slash != std::string::npos &&
            (whole.substr(0, slash) == folded || whole.substr(slash + 1) == folded))
            return shown;
    }
    return std::nullopt;
}

} // namespace

WrittenKey ReadWrittenKey(std::string_view text) {
    std::string folded = Folded(text);
    if (folded == "b")
        return {std::nullopt, true};
    for (const SpokenKey &key : kDanishKeyNames)
        if (folded == key.spoken)
            folded = Folded(key.written);
    const bool written = std::any_of(kWrittenKeyNames.begin(), kWrittenKeyNames.end(),
                                     [&](std::string_view name) { return Folded(name) == folded; });
    const auto shown = DisplayNameFor(folded);
    if (!shown || (!written && folded.find('/') == std::string::npos))
        return {};
    return {KeyOffsetForName(*shown), false};
}

} // namespace harmovik
