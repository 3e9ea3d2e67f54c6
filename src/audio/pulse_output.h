// Sound through the desktop's sound server (PulseAudio, or PipeWire through
// its PulseAudio service).
#pragma once

#include "core/audio_output.h"

#include <memory>
#include <string>

namespace harmovik {

class PulseOutput : public AudioOutput {
public:
    // `serverName` empty means the user's default server.
    explicit PulseOutput(std::string applicationName = "Harmovik", std::string serverName = {});
    ~PulseOutput() override;
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    void play(std::span<const std::uint8_t> wavImage) override;
    void beginPhrase() override;
    void endPhrase() override;

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::string applicationName_;
    std::string serverName_;
    bool inPhrase_ = false;
    bool reportedFailure_ = false;
};

} // namespace harmovik
