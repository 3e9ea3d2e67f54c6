// An audio output that keeps every clip it is given, for tests.
#pragma once

#include "audio_output.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace harmovik::testing {

class RecordingOutput : public AudioOutput {
public:
    std::vector<std::vector<std::uint8_t>> clips;
    int phrasesBegun = 0;
    int phrasesEnded = 0;
    // Runs inside play(), as a sound output's wait would: lets a test act
    // while a phrase is playing.
    std::function<void(RecordingOutput&)> duringPlay;

    void play(std::span<const std::uint8_t> wavImage) override {
        if (cancelled())
            return;
        clips.emplace_back(wavImage.begin(), wavImage.end());
        idle();
        if (duringPlay)
            duringPlay(*this);
    }
    void beginPhrase() override {
        resetCancel();
        ++phrasesBegun;
    }
    void endPhrase() override { ++phrasesEnded; }
};

} // namespace harmovik::testing
