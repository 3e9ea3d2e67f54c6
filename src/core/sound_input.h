// What the tuner listens through: a record stream from one of the sound
// server's sources, mono at the source's own rate. The desktop's stream
// implements it (src/audio/pulse_recorder.h); a test may put a recording of
// its own in its place. Every call returns at once, whatever the server does.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace harmovik {

// One of the server's sources.
struct SoundSource {
    std::string name;        // the server's name for it, to record from
    std::string description; // as the desktop shows it
};

// The server's sources and the name of its default one; empty, with `error`
// set, when there is no server.
struct SoundSources {
    std::vector<SoundSource> sources;
    std::string defaultName;
    std::string error;
};

struct SoundInputStatus {
    enum class State {
        Idle,       // not started, or stopped
        Connecting, // waiting for the server and the source
        Recording,  // the stream runs
        Failed,     // the last attempt failed; start() tries again
    };
    State state = State::Idle;
    std::string error; // why, in English, in the failed state
};

class SoundInput {
public:
    virtual ~SoundInput() = default;

    // Records from the source named `source` (empty: the server's default
    // one), ending any recording before; connects without waiting for it.
    virtual void start(const std::string &source = {}) = 0;
    // Ends the recording and the connection.
    virtual void stop() = 0;
    // The samples recorded since the last call (up to out.size() of them,
    // oldest first), from one thread only; returns how many.
    virtual std::size_t read(std::span<float> out) = 0;
    // The stream's rate, 0 before it runs.
    virtual int sampleRate() const = 0;
    virtual SoundInputStatus status() const = 0;
    // The server's sources, from a short connection of its own that may wait
    // for the server (2 s at most): called away from the window's thread,
    // from any one thread while the others use the stream.
    virtual SoundSources listSources() const = 0;
};

} // namespace harmovik
