// Where the clips go: the sound server on a desktop, a recorder in tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

namespace harmovik {

// The calls a player makes are fixed here, and so is the life of a cancel:
// it holds from cancel() until the current phrase (or lone clip) is over, and
// whatever way that ends, the next phrase or lone clip starts uncancelled.
// An output only fills in playClip() and, when it keeps something open for
// a phrase, phraseBegun() and phraseEnded().
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Plays a complete WAV image. Outside a phrase it returns once the sound
    // has been heard to its end. Within a phrase it may return while the last
    // few milliseconds are still playing, so that the next clip follows
    // without a gap; endPhrase() then waits for the end. Returns at once
    // while the phrase is cancelled.
    void play(std::span<const std::uint8_t> wavImage) {
        if (phraseDepth_ == 0)
            cancelled_ = false; // a lone clip is a phrase of its own
        if (cancelled_)
            return;
        playClip(wavImage);
        if (phraseDepth_ == 0)
            cancelled_ = false;
    }

    // Brackets the chords of one phrase. Use PhraseScope rather than calling
    // these directly. A phrase begun within a phrase joins it: only the
    // outermost pair opens and closes anything.
    void beginPhrase() {
        if (phraseDepth_ == 0)
            cancelled_ = false;
        ++phraseDepth_;
        phraseBegun();
    }
    void endPhrase() {
        if (phraseDepth_ == 0)
            return; // an end without a beginning
        --phraseDepth_;
        phraseEnded();
        if (phraseDepth_ == 0)
            cancelled_ = false;
    }

    // Ends the current phrase early: play() returns at once until the phrase
    // is over. Safe to call from any thread while another one plays: the
    // player's thread plays, the window's thread cancels.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

protected:
    // Plays one clip; called only while not cancelled. It should look at
    // cancelled() at least every few milliseconds and return early once it
    // is set.
    virtual void playClip(std::span<const std::uint8_t> wavImage) = 0;
    // After each beginPhrase() and endPhrase(); phraseDepth() already counts
    // the new depth (1 after the outermost begin, 0 after its end). At the
    // end cancelled() still tells whether the phrase was cancelled.
    virtual void phraseBegun() {}
    virtual void phraseEnded() {}

    int phraseDepth() const { return phraseDepth_; }
    bool inPhrase() const { return phraseDepth_ > 0; }

private:
    int phraseDepth_ = 0;
    std::atomic<bool> cancelled_ = false;
};

// Keeps one phrase's chords together on the output and waits for the last of
// them to be heard when it goes out of scope.
class PhraseScope {
public:
    explicit PhraseScope(AudioOutput &output) : output_(output) { output_.beginPhrase(); }
    ~PhraseScope() { output_.endPhrase(); }
    PhraseScope(const PhraseScope &) = delete;
    PhraseScope &operator=(const PhraseScope &) = delete;

private:
    AudioOutput &output_;
};

} // namespace harmovik
