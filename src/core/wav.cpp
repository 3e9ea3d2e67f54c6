#include "core/wav.h"

#include <cstring>

namespace harmovik {

namespace {

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool TagAt(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

} // namespace

std::optional<WavImage> ParseWavImage(std::span<const std::uint8_t> image) {
    constexpr std::size_t kRiffHead = 12, kChunkHead = 8, kPcmFormatSize = 16;
    if (image.size() < kRiffHead || !TagAt(image, 0, "RIFF") || !TagAt(image, 8, "WAVE"))
        return std::nullopt;

    WavImage wav;
    bool haveFormat = false;
    std::size_t at = kRiffHead;
    while (image.size() - at >= kChunkHead) {
        const std::size_t size = Le32(image, at + 4);
        const std::size_t body = at + kChunkHead;
        if (size > image.size() - body)
            return std::nullopt;
        if (TagAt(image, at, "fmt ")) {
            if (size < kPcmFormatSize || Le16(image, body) != 1) // PCM only
                return std::nullopt;
            wav.channels = Le16(image, body + 2);
            wav.sampleRate = Le32(image, body + 4);
            wav.bitsPerSample = Le16(image, body + 14);
            haveFormat = true;
        } else if (TagAt(image, at, "data")) {
            if (!haveFormat)
                return std::nullopt;
            wav.data = image.subspan(body, size);
            return wav;
        }
        // Chunks are padded to an even length, unless the image ends first.
        at = body + size;
        if (size % 2 == 1 && at < image.size())
            ++at;
    }
    return std::nullopt;
}

} // namespace harmovik
