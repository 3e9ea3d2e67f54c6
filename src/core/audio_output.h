// Where the clips go: the sound server on a desktop, a recorder in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace harmovik {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Plays a complete WAV image. Outside a phrase it returns once the sound
    // has been heard to its end. Within a phrase it may return while the last
    // few milliseconds are still playing, so that the next clip follows
    // without a gap; endPhrase() then waits for the end.
    virtual void play(std::span<const std::uint8_t> wavImage) = 0;

    // Brackets the chords of one phrase. Use PhraseScope rather than calling
    // these directly.
    virtual void beginPhrase() {}
    virtual void endPhrase() {}

    // Called between the small pieces a clip is written in, so that a window
    // can go on repainting while a phrase plays.
    void setIdleHandler(std::function<void()> idle) { idle_ = std::move(idle); }

    // Ends the current phrase early: play() returns at once until the next
    // beginPhrase(). Safe to call from the idle handler.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

protected:
    void idle() const {
        if (idle_)
            idle_();
    }
    void resetCancel() { cancelled_ = false; }

private:
    std::function<void()> idle_;
    bool cancelled_ = false;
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
