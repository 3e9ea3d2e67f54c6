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
    // Runs after each clip, on the thread that plays, as a sound output's
    // wait would: lets a test act while a phrase is playing (on the window's
    // thread through OnWindowThread in window_thread.h). Its argument is the
    // number of clips so far. Set it only while nothing plays.
    std::function<void(int)> onClip;

protected:
    void playClip(std::span<const std::uint8_t> wavImage) override {
        clips.emplace_back(wavImage.begin(), wavImage.end());
        if (onClip)
            onClip(static_cast<int>(clips.size()));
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
