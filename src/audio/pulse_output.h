// Sound through the desktop's sound server (PulseAudio, or PipeWire through
// its PulseAudio service).
#pragma once

#include "core/audio_output.h"

#include <chrono>
#include <memory>
#include <string>

struct pa_sample_spec;

namespace harmovik {

class PulseOutput : public AudioOutput {
public:
    // The longest the output waits for the server without any progress (a
    // connection made, a write accepted, a drain completed) before it gives
    // the phrase up.
    static constexpr std::chrono::milliseconds kStallLimit{2000};

    // `serverName` empty means the user's default server.
    explicit PulseOutput(std::string applicationName = "Harmovik", std::string serverName = {});
    ~PulseOutput() override;
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

protected:
    void playClip(std::span<const std::uint8_t> wavImage) override;
    void phraseBegun() override;
    void phraseEnded() override;

private:
    struct Connection;
    enum class Wait { Done, Failed, Stalled, Cancelled };

    template <typename Condition> Wait waitFor(Condition done);
    bool connect(const pa_sample_spec &sampleFormat);
    bool drain();
    bool writeClip(std::span<const std::uint8_t> data);
    void giveUp(Wait why);
    void report(const char *reason);

    std::unique_ptr<Connection> connection_;
    std::string applicationName_;
    std::string serverName_;
    // The server stalled in this phrase: its other chords are skipped at
    // once. The next phrase tries again.
    bool abandoned_ = false;
    // One line on standard error for each run of failures; a connection
    // that works ends the run.
    bool reportedFailure_ = false;
};

} // namespace harmovik
