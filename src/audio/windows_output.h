// Sound through the Windows multimedia player.
#pragma once

#include "core/audio_output.h"

namespace harmovik {

// Hands each complete WAV image to the system's player, which returns once
// the clip has been heard to its end. Its result is not looked at: when the
// player cannot play, the phrase simply goes on. A cancel takes effect
// between two clips.
class WindowsOutput : public AudioOutput {
protected:
    void playClip(std::span<const std::uint8_t> wavImage) override;
};

} // namespace harmovik
