/*
 * Turns a timeline of chords into a score of fixed capacity and plays it through a tone generator,
 * block by block. ScoreOf fills the score; RenderPhrase then finds the chord at the cursor's
 * frame, applies its settings and renders up to the chord's end or the block's. The cursor carries
 * the position from one block to the next.
 */
#include "core/phrase_score.h"

#include <algorithm>

namespace harmovik {

PhraseScore ScoreOf(std::span<const TimedChord> timeline, std::uint32_t id) {
    PhraseScore score;
    score.id = id;
    for (const TimedChord &chord : timeline) {
        // Chords beyond the score's capacity are dropped, and so are voices beyond kMaxVoices
        // below.
        if (score.count == PhraseScore::kMaxChords)
            break;
        ScoredChord &to = score.chords[score.count++];
        to.startMs = chord.startMs;
        to.endMs = chord.startMs + chord.durationMs;
        to.voiceCount = static_cast<std::uint32_t>(
            std::min(chord.frequencies.size(), ToneSettings::kMaxVoices));
        std::copy_n(chord.frequencies.begin(), to.voiceCount, to.frequencies.begin());
        to.volume = chord.volume;
    }
    return score;
}

// Rounds to the nearest frame for times from 0 up. Boundaries are computed from the phrase's
// start, so rounding errors do not add up.
std::int64_t FrameAt(std::int64_t ms, int sampleRate) {
    return (ms * sampleRate + 500) / 1000;
}

// Only end times are compared, so a gap before a chord counts as part of it. A chord ending at
// frame 441 holds frame 440 but not 441; past the last chord the result is the count.
std::uint32_t ChordAt(const PhraseScore &score, std::int64_t frame, int sampleRate) {
    const std::uint32_t count = std::min<std::uint32_t>(score.count, PhraseScore::kMaxChords);
    for (std::uint32_t k = 0; k < count; ++k)
        if (FrameAt(score.chords[k].endMs, sampleRate) > frame)
            return k;
    return count;
}

ToneSettings ChordSettings(const ToneSettings &base, const ScoredChord &chord) {
    ToneSettings settings = base;
    settings.setFrequencies(
        std::span<const double>(chord.frequencies.data(),
                                std::min<std::size_t>(chord.voiceCount, ToneSettings::kMaxVoices)));
    settings.volume = std::clamp(chord.volume, 0, 127);
    const bool anyVoice = std::any_of(settings.frequencies.begin(),
                                      settings.frequencies.begin() + settings.voiceCount,
                                      [](double hz) { return hz > 0; });
    settings.holding = chord.volume > 0 && anyVoice;
    return settings;
}

// Returns true from the call that finds the phrase over. If the last chord exactly fills a block,
// that is the next call with a block to fill.
bool RenderPhrase(ToneGenerator &generator, const PhraseScore &score, PhraseCursor &cursor,
                  const ToneSettings &base, std::span<float> out) {
    const int rate = generator.sampleRate();
    bool ended = false;
    while (!out.empty()) {
        if (!cursor.active) {
            generator.render(out);
            return ended;
        }
        const std::uint32_t chord = ChordAt(score, cursor.frame, rate);
        const std::uint32_t count = std::min<std::uint32_t>(score.count, PhraseScore::kMaxChords);
        if (chord >= count) {
            cursor.active = false;
            cursor.chord = count;
            generator.apply(base);
            ended = true;
            continue;
        }
        // Settings are applied once per chord, even when it spans several blocks, so a new cursor
        // must not already hold the first chord's number.
        if (chord != cursor.chord) {
            cursor.chord = chord;
            generator.apply(ChordSettings(base, score.chords[chord]));
        }
        // More than zero, because ChordAt chose a chord ending after this frame, so each pass
        // advances. With 41 frames left and a block of 128, the next chord gets the other 87 or
        // fewer.
        const std::int64_t left = FrameAt(score.chords[chord].endMs, rate) - cursor.frame;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(out.size())));
        generator.render(out.first(n));
        cursor.frame += static_cast<std::int64_t>(n);
        out = out.subspan(n);
    }
    return ended;
}

} // namespace harmovik
