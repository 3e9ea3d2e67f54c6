// Reading the format of a WAV image back, for outputs that need it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace harmovik {

struct WavImage {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::span<const std::uint8_t> data; // the samples, inside the image
};

// The PCM format and data chunk of a RIFF/WAVE image, or nothing when the
// image is not PCM WAV or its chunks run past its end.
std::optional<WavImage> ParseWavImage(std::span<const std::uint8_t> image);

} // namespace harmovik
