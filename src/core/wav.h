// Reading the format of a WAV image back, for outputs that need it, and
// writing rendered samples as a standard WAV file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The plain 44-byte head every player knows: RIFF, a 16-byte PCM "fmt "
// chunk (mono, 11025 Hz, 8 bits) and the "data" chunk's head.
inline constexpr std::size_t kWavFileHeadSize = 44;

// The head of a WAV file holding `sampleCount` 8-bit samples. The RIFF size
// counts the pad byte an odd data chunk is followed by. Throws
// std::length_error when the sizes do not fit the head's 32-bit fields.
std::array<std::uint8_t, kWavFileHeadSize> WavFileHead(std::uint64_t sampleCount);

// A whole WAV file of these samples: the head, the samples and, after an odd
// number of them, the pad byte.
std::vector<std::uint8_t> WavFile(std::span<const std::uint8_t> samples);

} // namespace harmovik
