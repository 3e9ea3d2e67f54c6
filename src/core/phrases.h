// The three pieces a tuning is judged by: the scale, the triad and the cadence.
#pragma once

#include "core/audio_output.h"
#include "core/bars.h"
#include "core/phrase_player.h"
#include "core/sound.h"
#include "core/tuning.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace harmovik {

// The window's two bars as a phrase reads them.
struct PhraseSettings {
    int volume = kVolumeBar.start; // P1, 0 to 127
    int length = kLengthBar.start; // P2, 0 to 100; lengths are multiples of it in ms
};

struct Chord {
    Degrees degrees{};
    std::int32_t durationMs = 0;
    std::uint8_t volume = 0;
    bool operator==(const Chord &) const = default;
};

using Phrase = std::vector<Chord>;

// Up and down the major scale: 15 notes, the three Cs twice as long.
Phrase ScalePhrase(const PhraseSettings &settings);
// C E G C held for 50 * P2 ms.
Phrase TriadPhrase(const PhraseSettings &settings);
// A scale run into seven chords: sixteen calls, 9075 ms at the start values.
Phrase CadencePhrase(const PhraseSettings &settings);

// One phrase the program offers, with everything that names it: the window's
// button and WAV menu entry, the command line and its help all read this
// table, so a new phrase is one row here plus its chords function above.
struct PhraseKind {
    std::string_view id;             // on the command line: --render scale
    std::string_view caption;        // the window's button
    std::string_view wavMenuText;    // the window's menu entry that saves it
    std::string_view wavDialogTitle; // the title of that entry's file dialog
    std::string_view summary;        // for the command line's help, in English
    Phrase (*chords)(const PhraseSettings &settings);
};

// In the order the window's buttons stand, top to bottom.
inline constexpr std::array<PhraseKind, 3> kPhraseKinds = {{
    {"scale", "Skala", "Gem skala som WAV-fil...", "Gem skala som WAV-fil",
     "the major scale up and down", ScalePhrase},
    {"triad", "Treklang", "Gem treklang som WAV-fil...", "Gem treklang som WAV-fil",
     "the triad C E G C, held", TriadPhrase},
    {"cadence", "Kadence", "Gem kadence som WAV-fil...", "Gem kadence som WAV-fil",
     "a scale run into a cadence of seven chords", CadencePhrase},
}};

// The row with this id, or null.
const PhraseKind *FindPhraseKind(std::string_view id);

// The complete WAV image of one chord of a phrase, built from the table as it
// is now: the one clip both playing and rendering a phrase use.
std::vector<std::uint8_t> ChordClip(const FreqTable &table, int keyOffset, const Chord &chord);

// The sample bytes of every chord's clip, back to back, the rest of the
// cadence included as its silence: exactly what playing the phrase sends to
// the output, without the WAV heads.
std::vector<std::uint8_t> RenderPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset);
// The same in another timbre.
std::vector<std::uint8_t> RenderPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset,
                                       Timbre timbre);

// Every chord's complete WAV image in `timbre`, in order: the very clips a
// ClipSink would play, built at once so that a player on another thread can
// take them.
PhraseClips PhraseClipImages(const Phrase &phrase, const FreqTable &table, int keyOffset,
                             Timbre timbre);

// Hands the chords one after the other to the sink, in the current tuning
// and key, as one phrase; stops early once the sink is cancelled.
void PlayPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset, ChordSink &sink);

// Plays the chords one after the other, each to its end, in the current
// tuning and key, and returns when the last has been heard.
void PlayPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset, AudioOutput &output);

} // namespace harmovik
