// What the listening window holds its chords through: voices that sound
// until stopped and retune in place. The desktop's stream implements it
// (src/audio/pulse_held_chord.h); a test may put a recorder in its place.
// Every call returns at once, whatever the sound server does.
#pragma once

#include "core/listening.h"
#include "core/tone.h"

#include <span>
#include <string>

namespace harmovik {

struct HeldChordStatus {
    enum class State {
        Idle,       // nothing asked of the server yet
        Connecting, // waiting for it
        Playing,    // the stream is open, sounding or silent
        Failed,     // the last attempt failed; the next start tries again
    };
    // Why the last attempt failed, for a window to say in its own words.
    enum class Failure {
        None,
        NoSoundLibrary, // the sound library could not start
        NotReached,     // no server answered the connection
        WentAway,       // the connection was up and then lost
        NoAnswer,       // the server did not answer for 2 s
        StreamRefused,  // the server refused or ended the stream
    };
    State state = State::Idle;
    std::string error; // in English, for the failed state, as standard error says it
    Failure failure = Failure::None;
    // Attempts failed so far: a failure like the one before is still news.
    unsigned failures = 0;
    bool operator==(const HeldChordStatus &) const = default;
};

class HeldChordOutput {
public:
    virtual ~HeldChordOutput() = default;

    // Holds the voices (hertz; 0 keeps a voice silent), fading in.
    virtual void start(std::span<const double> frequencies) = 0;
    // New pitches while holding, phase-continuous; outside a hold only
    // remembered.
    virtual void retune(std::span<const double> frequencies) = 0;
    // Fades the chord out, and ends a phrase at once.
    virtual void stop() = 0;
    // Plays a phrase on the stream's own clock: each chord on the sample
    // its start names, at its volume, silent chords faded out, and the
    // sound faded out after the last. Replaces whatever sounded.
    virtual void playPhrase(std::span<const TimedChord> timeline) = 0;
    // The same chords at the same times at other pitches, retuned in place
    // from where the phrase is; nothing outside a phrase.
    virtual void retunePhrase(std::span<const TimedChord> timeline) = 0;
    // From playPhrase until its last chord has been played, or a stop or
    // start ended it.
    virtual bool playingPhrase() const = 0;
    // The volume bar's 0..127.
    virtual void setVolume(int volume) = 0;
    virtual void setTimbre(Timbre timbre) = 0;

    virtual bool holding() const = 0;
    // Any thread may have changed it; read it on the caller's.
    virtual HeldChordStatus status() const = 0;
};

} // namespace harmovik
