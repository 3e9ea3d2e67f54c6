// Listening through the desktop's sound server: a record stream from one
// of its sources (the default one, the microphone, unless another is
// chosen), mono at the source's own rate, for the tuner.
//
// Every call returns at once, whatever the server does: the connection is
// made and kept by a sound thread of its own (libpulse's threaded main
// loop), which hands the samples over through a lock-free ring and never
// allocates, locks or waits. A missing server or source is told in the
// status; the next start() tries again from a new connection.
#pragma once

#include "core/sample_ring.h"
#include "core/sound_input.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace harmovik {

// The server's sources and the name of its default one, from a short
// connection of its own that waits at most 2 s: call it away from the
// window's thread.
SoundSources ListSoundSources(const std::string &serverName = {},
                              const std::string &applicationName = "Harmovik");

class PulseRecorder final : public SoundInput {
public:
    using State = SoundInputStatus::State;
    using Status = SoundInputStatus;

    // The ring holds two seconds at the highest rate a source may have.
    static constexpr std::size_t kRingSamples = 2 * 192000;

    // `serverName` empty means the user's default server.
    explicit PulseRecorder(std::string applicationName = "Harmovik", std::string serverName = {});
    ~PulseRecorder() override;
    PulseRecorder(const PulseRecorder &) = delete;
    PulseRecorder &operator=(const PulseRecorder &) = delete;

    // Records from the source named `source` (empty: the server's default
    // one), ending any recording before; connects without waiting for it.
    void start(const std::string &source = {}) override;
    // Ends the recording and the connection.
    void stop() override;

    // The samples recorded since the last call (up to out.size() of them,
    // oldest first), from one thread only; returns how many.
    std::size_t read(std::span<float> out) override;
    // The stream's rate, 0 before it runs.
    int sampleRate() const override;
    Status status() const override;
    // ListSoundSources on the recorder's own server.
    SoundSources listSources() const override;

private:
    struct Engine;
    std::string applicationName_;
    std::string serverName_;
    std::unique_ptr<Engine> engine_;
};

} // namespace harmovik
