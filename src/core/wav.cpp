#include "core/wav.h"

#include "core/sound.h"

#include <cstring>
#include <stdexcept>
#include <string>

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

void AppendLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void AppendTag(std::vector<std::uint8_t> &out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

void AppendWavHead(std::vector<std::uint8_t> &out, std::uint64_t sampleCount, WavHeadForm form) {
    const bool file = form == WavHeadForm::File;
    const std::uint32_t formatSize = file ? 16 : 18;
    // What the RIFF size counts besides the samples: "WAVE", the format
    // chunk and the data chunk's head; and, in a file, the pad byte.
    const std::uint64_t afterRiffSize = 4 + 8 + formatSize + 8;
    const std::uint64_t pad = file ? sampleCount % 2 : 0;
    // Checked in two steps so the sum itself cannot wrap.
    if (sampleCount > UINT32_MAX - afterRiffSize || afterRiffSize + sampleCount + pad > UINT32_MAX)
        throw std::length_error(std::to_string(sampleCount) +
                                " samples are too many for a WAV file");
    constexpr std::uint32_t kBitsPerSample = 8;
    constexpr std::uint32_t kBlockAlign = ChannelCount * kBitsPerSample / 8;
    AppendTag(out, "RIFF");
    AppendLe(out, static_cast<std::uint32_t>(afterRiffSize + sampleCount + pad), 4);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    AppendLe(out, formatSize, 4);
    AppendLe(out, 1, 2); // PCM
    AppendLe(out, ChannelCount, 2);
    AppendLe(out, SampleRate, 4);
    AppendLe(out, kBlockAlign * SampleRate, 4);
    AppendLe(out, kBlockAlign, 2);
    AppendLe(out, kBitsPerSample, 2);
    if (!file)
        AppendLe(out, 0, 2); // the extra-size word: no extra format bytes
    AppendTag(out, "data");
    AppendLe(out, static_cast<std::uint32_t>(sampleCount), 4);
}

std::array<std::uint8_t, kWavFileHeadSize> WavFileHead(std::uint64_t sampleCount) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kWavFileHeadSize);
    AppendWavHead(bytes, sampleCount, WavHeadForm::File);
    std::array<std::uint8_t, kWavFileHeadSize> head{};
    std::memcpy(head.data(), bytes.data(), head.size());
    return head;
}

std::vector<std::uint8_t> WavFile(std::span<const std::uint8_t> samples) {
    const auto head = WavFileHead(samples.size());
    // Sized once, the pad byte (0) included, and filled in place.
    std::vector<std::uint8_t> file(head.size() + samples.size() + samples.size() % 2, 0);
    std::memcpy(file.data(), head.data(), head.size());
    if (!samples.empty())
        std::memcpy(file.data() + head.size(), samples.data(), samples.size());
    return file;
}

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
