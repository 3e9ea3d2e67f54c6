// Held chords through the desktop's sound server: a stream that plays the
// tone generator at the default sink's own sample rate. Its buffer is deep
// enough to ride out a stalled moment, and a change is written over what
// is queued but not yet played (and not yet read by the server), so that
// a retune is heard within 20 ms. It sits beside the clip player
// (PulseOutput) and shares nothing with it.
//
// Every call returns at once, whatever the server does: the connection is
// made and kept by a sound thread of its own (libpulse's threaded main
// loop), and the settings reach that thread through a lock-free mailbox;
// its state comes back through atomics. A server that is missing, stops
// answering for 2 s or goes away while a chord is held costs the chord,
// with one line on standard error, printed by the caller's thread at its
// next call (status() included); the next start() tries again from a new
// connection.
#pragma once

#include "core/held_chord_output.h"
#include "core/listening.h"
#include "core/tone.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace harmovik {

class HeldChordPlayer {
public:
    // The longest the player waits for the server to connect, or for a
    // held stream to ask for more, before it gives the chord up.
    static constexpr std::chrono::milliseconds kStallLimit{2000};
    // The stream's buffer: its target length and the smallest request. A
    // change does not wait behind the buffer (it is written over it), only
    // behind what the sink has read of it: with the server's share of the
    // buffer set from its length, half of it less two requests (12.5 ms),
    // a deeper one would be heard later.
    static constexpr std::chrono::microseconds kTargetBuffer{30000};
    static constexpr std::chrono::microseconds kSmallestRequest{2500};

    enum class State {
        Idle,       // no connection (not started yet, or given up)
        Connecting, // waiting for the server
        Playing,    // the stream is open (sounding or silent)
        Failed,     // the last attempt failed; start() tries again
    };
    using Failure = HeldChordStatus::Failure;
    struct Status {
        State state = State::Idle;
        std::string error; // why it failed, in English, for the failed state
        Failure failure = Failure::None;
        unsigned failures = 0; // attempts failed since the player was made
    };

    // `serverName` empty means the user's default server.
    explicit HeldChordPlayer(std::string applicationName = "Harmovik", std::string serverName = {});
    // Ends the sound at once and closes the connection.
    ~HeldChordPlayer();
    HeldChordPlayer(const HeldChordPlayer &) = delete;
    HeldChordPlayer &operator=(const HeldChordPlayer &) = delete;

    // Holds the voices (hertz; 0 keeps a voice silent, so a caller may give
    // each note of its keyboard a voice of its own), fading in. Connects
    // first when needed, without waiting for it.
    void start(std::span<const double> frequencies);
    // New pitches for the voices while they sound, phase-continuous; voices
    // that come or go fade in or out. Outside a hold it only remembers them.
    void retune(std::span<const double> frequencies);
    // Fades the chord out within 10 ms, ending a phrase; the connection
    // stays for the next.
    void stop();
    // Plays the phrase on the stream's sample clock: the sound thread
    // switches the chords on the samples their times name (from where the
    // phrase is first written, a few milliseconds ahead of what sounds), so
    // the window's thread neither steps nor times it. Connects first when
    // needed. Chords past PhraseScore::kMaxChords are left out.
    void playPhrase(std::span<const TimedChord> timeline);
    // The playing phrase's chords at other pitches, retuned in place.
    void retunePhrase(std::span<const TimedChord> timeline);
    // True until the sound thread has played the phrase's last chord.
    bool playingPhrase() const;
    // The volume bar's 0..127 (60 at start: as loud as the phrases).
    void setVolume(int volume);
    // "Fuld" (the default) or "Blød"; changed while holding, it blends over.
    void setTimbre(Timbre timbre);

    bool holding() const;
    // Worded here, on the caller's thread, from what the sound thread left.
    Status status() const;
    // How many attempts have failed since the player was made.
    std::uint64_t failures() const;

    // For measurements: the stream's sample rate (0 before it is open),
    // underruns the server reported since the player was made, and
    // how many times the write callback ran.
    int sampleRate() const;
    std::uint64_t underruns() const;
    std::uint64_t writeRequests() const;

private:
    struct Engine;
    void post();
    void postPhrase(std::span<const TimedChord> timeline, std::uint32_t id);
    void connectOrWake();

    std::unique_ptr<Engine> engine_;
};

} // namespace harmovik
