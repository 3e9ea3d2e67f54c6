// Where the chord player's chords go. A phrase is a run of chords, each a
// set of frequencies sounding for a length at a volume; what becomes of them
// is the sink's business: the 8-bit clips the main window plays (ClipSink in
// sound.h), a held tone stream, a MIDI file. The phrases know only this.
#pragma once

#include "core/tuning.h"

#include <cstdint>
#include <span>

namespace harmovik {

// One chord as it leaves the chord player: the frequencies already read from
// the table in the current key.
struct SoundingChord {
    // Tenths of a hertz, one per voice; a voice of 0 is silent. A voice may
    // repeat another's frequency (a unison sounds louder).
    std::span<const Tenths> frequencies;
    std::int32_t durationMs = 0; // 0 or less: the chord takes no time
    std::uint8_t volume = 0;     // the volume bar's 0 to 127 (the accent up to 152)
};

class ChordSink {
public:
    virtual ~ChordSink() = default;

    // Brackets the chords of one phrase: the chords in between follow one
    // another with no gap. A phrase begun within a phrase joins it.
    virtual void beginPhrase() {}
    virtual void endPhrase() {}

    // The next chord, after the previous one has ended. A sink that plays
    // returns when it has been heard (or, within a phrase, when the next can
    // follow without a gap); one that writes returns at once.
    virtual void chord(const SoundingChord &chord) = 0;

    // True once the phrase has been stopped: the player sends no more chords.
    virtual bool cancelled() const { return false; }
};

// Keeps one phrase's chords together on a sink.
class ChordPhraseScope {
public:
    explicit ChordPhraseScope(ChordSink &sink) : sink_(sink) { sink_.beginPhrase(); }
    ~ChordPhraseScope() { sink_.endPhrase(); }
    ChordPhraseScope(const ChordPhraseScope &) = delete;
    ChordPhraseScope &operator=(const ChordPhraseScope &) = delete;

private:
    ChordSink &sink_;
};

} // namespace harmovik
