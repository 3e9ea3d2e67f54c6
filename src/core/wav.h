// Reading the format of a WAV image back, for outputs that need it;
// reading a recording's samples, for measuring them; and writing rendered
// samples as a standard WAV file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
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

// A recording as the tuner's measurement takes it: its rate and its samples,
// every channel mixed into one.
struct WavRecording {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0; // in the file
    std::vector<float> samples; // mono, full scale 1
};

// The rates a recording may have, in hertz.
inline constexpr std::uint32_t kLowestRecordingRate = 8000;
inline constexpr std::uint32_t kHighestRecordingRate = 192000;

// A WAV image that ReadWavRecording does not take; what() is one line
// saying why.
class WavFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The samples of a WAV image of format 1 (PCM: 8-bit unsigned, 16, 24 or
// 32-bit signed), 3 (32-bit float) or 0xFFFE (extensible, with either as its
// sub-format), any number of channels (mixed by their mean), at 8000 to
// 192000 Hz. A last frame cut short is left out. Throws WavFormatError for
// anything else, a float sample that is not a finite number included.
WavRecording ReadWavRecording(std::span<const std::uint8_t> image);

// The format of every clip and file the program renders: 8-bit mono samples
// at 11025 Hz.
inline constexpr std::int32_t SampleRate = 11025;
inline constexpr std::int32_t ChannelCount = 1;

// The two WAV heads the program writes, both in that format; each file or clip starts with one of
// them, written by AppendWavHead alone.
enum class WavHeadForm {
    // A file for other programs (44 bytes): the plain 16-byte PCM "fmt "
    // chunk, and a RIFF size that counts the pad byte an odd data chunk is
    // followed by.
    File,
    // A clip for a sound output (46 bytes): an 18-byte "fmt " chunk ending in
    // a zero extra-size word, and a RIFF size of the samples plus 38, as the
    // clips have always been; a clip has no pad byte.
    Clip,
};

inline constexpr std::size_t kWavFileHeadSize = 44;
inline constexpr std::size_t kWavClipHeadSize = 46; // RIFF head, 18-byte fmt chunk, data head

// Appends the head of `form` for `sampleCount` samples to `out`. Throws
// std::length_error, with `out` unchanged, when the sizes do not fit the
// head's 32-bit fields.
void AppendWavHead(std::vector<std::uint8_t> &out, std::uint64_t sampleCount, WavHeadForm form);

// The head of a WAV file holding `sampleCount` 8-bit samples (the File form).
std::array<std::uint8_t, kWavFileHeadSize> WavFileHead(std::uint64_t sampleCount);

// A whole WAV file of these samples: the head, the samples and, after an odd
// number of them, the pad byte.
std::vector<std::uint8_t> WavFile(std::span<const std::uint8_t> samples);

} // namespace harmovik
