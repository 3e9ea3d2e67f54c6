// An audio output that keeps every clip it is given, for tests.
#pragma once

#include "core/audio_output.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace harmovik::testing {

class RecordingOutput : public AudioOutput {
public:
    std::vector<std::vector<std::uint8_t>> clips;
    int phrasesBegun = 0;
    int phrasesEnded = 0;
    int depth = 0;    // phrases open now
    int maxDepth = 0; // more than 1: a phrase was started inside another
    // Runs after each clip, between two calls of the idle handler, as a
    // sound output's wait would: lets a test act while a phrase is playing.
    // Its argument is the number of clips so far.
    std::function<void(int)> onClip;

protected:
    void playClip(std::span<const std::uint8_t> wavImage) override {
        clips.emplace_back(wavImage.begin(), wavImage.end());
        idle();
        if (onClip)
            onClip(static_cast<int>(clips.size()));
        idle();
    }
    void phraseBegun() override {
        ++phrasesBegun;
        maxDepth = std::max(maxDepth, ++depth);
    }
    void phraseEnded() override {
        ++phrasesEnded;
        --depth;
    }
};

} // namespace harmovik::testing
