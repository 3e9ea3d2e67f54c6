// WAV files written by the tests themselves, in every encoding a recording
// may come in, so that a reader can be fed what other programs write: PCM of
// 8 to 32 bits, 32-bit float, the extensible head, any channels and rate,
// and heads broken on purpose.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace harmovik::testing {

enum class WavEncoding { Pcm8, Pcm16, Pcm24, Pcm32, Float32 };

struct WavLayout {
    WavEncoding encoding = WavEncoding::Pcm16;
    std::uint32_t rate = 48000;
    std::uint16_t channels = 1;
    bool extensible = false;
};

inline std::uint16_t BitsOf(WavEncoding encoding) {
    switch (encoding) {
    case WavEncoding::Pcm8:
        return 8;
    case WavEncoding::Pcm16:
        return 16;
    case WavEncoding::Pcm24:
        return 24;
    default:
        return 32;
    }
}

inline void PutLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Pushed byte by byte: a range insert here trips a false -Wstringop-overflow
// in g++ 12.
inline void PutTag(std::vector<std::uint8_t> &out, const char *tag) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(tag[k]));
}

// The "fmt " chunk's body for the layout: 16 bytes, or 40 extensible.
inline std::vector<std::uint8_t> FormatBody(const WavLayout &layout) {
    const std::uint16_t bits = BitsOf(layout.encoding);
    const std::uint16_t code = layout.encoding == WavEncoding::Float32 ? 3 : 1;
    const std::uint32_t block = layout.channels * bits / 8u;
    std::vector<std::uint8_t> body;
    PutLe(body, layout.extensible ? 0xFFFE : code, 2);
    PutLe(body, layout.channels, 2);
    PutLe(body, layout.rate, 4);
    PutLe(body, block * layout.rate, 4);
    PutLe(body, block, 2);
    PutLe(body, bits, 2);
    if (layout.extensible) {
        PutLe(body, 22, 2);   // the extension's size
        PutLe(body, bits, 2); // valid bits
        PutLe(body, 0, 4);    // no speaker positions
        PutLe(body, code, 2); // the sub-format GUID
        const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        body.insert(body.end(), tail, tail + 14);
    }
    return body;
}

// One sample in [-1, 1] in the layout's encoding, rounded to nearest.
// Float samples are written as they are, beyond full scale and not numbers
// too.
inline void PutSample(std::vector<std::uint8_t> &out, WavEncoding encoding, double value) {
    if (encoding != WavEncoding::Float32)
        value = std::clamp(value, -1.0, 1.0);
    switch (encoding) {
    case WavEncoding::Pcm8:
        out.push_back(
            static_cast<std::uint8_t>(std::clamp(std::lround(value * 128.0) + 128, 0L, 255L)));
        return;
    case WavEncoding::Pcm16:
        PutLe(out,
              static_cast<std::uint32_t>(std::clamp(std::lround(value * 32768.0), -32768L, 32767L)),
              2);
        return;
    case WavEncoding::Pcm24:
        PutLe(out,
              static_cast<std::uint32_t>(
                  std::clamp(std::lround(value * 8388608.0), -8388608L, 8388607L)),
              3);
        return;
    case WavEncoding::Pcm32:
        PutLe(out,
              static_cast<std::uint32_t>(
                  std::clamp(std::llround(value * 2147483648.0), -2147483648LL, 2147483647LL)),
              4);
        return;
    case WavEncoding::Float32: {
        const float f = static_cast<float>(value);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        PutLe(out, bits, 4);
        return;
    }
    }
}

// A whole file: RIFF head, the format chunk `format` and a data chunk of
// `data`, padded to an even length.
inline std::vector<std::uint8_t> WavBytes(const std::vector<std::uint8_t> &format,
                                          const std::vector<std::uint8_t> &data) {
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out,
          static_cast<std::uint32_t>(4 + 8 + format.size() + 8 + data.size() + data.size() % 2), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, static_cast<std::uint32_t>(format.size()), 4);
    out.insert(out.end(), format.begin(), format.end());
    PutTag(out, "data");
    PutLe(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 == 1)
        out.push_back(0);
    return out;
}

// A file of `frames`, each holding one sample for every channel, in order.
inline std::vector<std::uint8_t> EncodeWav(const WavLayout &layout,
                                           const std::vector<std::vector<double>> &frames) {
    std::vector<std::uint8_t> data;
    for (const auto &frame : frames)
        for (const double sample : frame)
            PutSample(data, layout.encoding, sample);
    return WavBytes(FormatBody(layout), data);
}

// A mono file of `samples`.
inline std::vector<std::uint8_t> EncodeMonoWav(const WavLayout &layout,
                                               const std::vector<double> &samples) {
    std::vector<std::uint8_t> data;
    for (const double sample : samples)
        for (std::uint16_t c = 0; c < layout.channels; ++c)
            PutSample(data, layout.encoding, sample);
    return WavBytes(FormatBody(layout), data);
}

} // namespace harmovik::testing
