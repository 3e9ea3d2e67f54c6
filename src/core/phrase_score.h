// A phrase as the held-chord stream's sound thread plays it: its chords in a
// fixed array, so that the score copies as bytes and the thread keeps it
// without memory of its own, and the stream's own sample clock deciding
// which chord sounds. The window hands the whole phrase over once and is
// told when it has ended; no timer of the window's steps it.
#pragma once

#include "core/listening.h"
#include "core/tone_generator.h"

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

namespace harmovik {

struct ScoredChord {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::array<double, ToneSettings::kMaxVoices> frequencies{};
    std::uint32_t voiceCount = 0;
    int volume = 0;
    bool operator==(const ScoredChord &) const = default;
};

struct PhraseScore {
    // More than the longest phrase has (the scale's fifteen notes).
    static constexpr std::size_t kMaxChords = 64;
    std::array<ScoredChord, kMaxChords> chords{};
    std::uint32_t count = 0; // 0: no phrase, whatever sounded ends
    // Which phrase it is: a score with the same id retunes the phrase in
    // place (the same chords at the same times, other pitches), a new id
    // starts it from its beginning.
    std::uint32_t id = 0;
    bool operator==(const PhraseScore &) const = default;
};

static_assert(std::is_trivially_copyable_v<PhraseScore>);

// The timeline's chords, those past kMaxChords and past kMaxVoices voices
// left out.
PhraseScore ScoreOf(std::span<const TimedChord> timeline, std::uint32_t id);

// The sample a time of the phrase falls on at `sampleRate`, rounded to the
// nearest: every chord starts on the sample its time names, however long
// the phrase.
std::int64_t FrameAt(std::int64_t ms, int sampleRate);

// The chord sounding at `frame` of the phrase: the first whose end lies
// beyond it; `score.count` once the phrase is over.
std::uint32_t ChordAt(const PhraseScore &score, std::int64_t frame, int sampleRate);

// What the generator is asked while `chord` sounds: the window's settings
// (timbre) with the chord's voices and loudness; a chord at volume 0 or
// with no voice above 0 Hz fades out like a stop.
ToneSettings ChordSettings(const ToneSettings &base, const ScoredChord &chord);

// Where a phrase is, as the sound thread keeps it beside the generator's
// state (so that a change written over the queue puts it back too).
struct PhraseCursor {
    // No chord applied yet: the next render applies the one due.
    static constexpr std::uint32_t kNoChord = 0xFFFFFFFFu;
    std::uint32_t id = 0;
    bool active = false;
    std::int64_t frame = 0;         // samples of the phrase rendered so far
    std::uint32_t chord = kNoChord; // the chord applied to the generator
};

// Renders `out` through the phrase: the generator takes each chord's
// settings on the very sample it starts, and the window's own settings
// (`base`) once the phrase is over. Returns true when the phrase ended
// within `out`. Takes no memory.
bool RenderPhrase(ToneGenerator &generator, const PhraseScore &score, PhraseCursor &cursor,
                  const ToneSettings &base, std::span<float> out);

} // namespace harmovik
