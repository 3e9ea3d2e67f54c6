#include "core/wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>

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

namespace {

// The format chunk's body and the data chunk of a RIFF/WAVE image.
struct WavChunks {
    std::span<const std::uint8_t> format;
    std::span<const std::uint8_t> data;
};

enum class ChunkProblem { NotWave, PastEnd, NoFormat, NoData };

// Walks the chunks up to the data chunk, which must follow the format chunk.
std::variant<WavChunks, ChunkProblem> FindWavChunks(std::span<const std::uint8_t> image) {
    constexpr std::size_t kRiffHead = 12, kChunkHead = 8;
    if (image.size() < kRiffHead || !TagAt(image, 0, "RIFF") || !TagAt(image, 8, "WAVE"))
        return ChunkProblem::NotWave;
    std::optional<std::span<const std::uint8_t>> format;
    std::size_t at = kRiffHead;
    while (image.size() - at >= kChunkHead) {
        const std::size_t size = Le32(image, at + 4);
        const std::size_t body = at + kChunkHead;
        if (size > image.size() - body)
            return ChunkProblem::PastEnd;
        if (TagAt(image, at, "fmt ")) {
            format = image.subspan(body, size);
        } else if (TagAt(image, at, "data")) {
            if (!format)
                return ChunkProblem::NoFormat;
            return WavChunks{*format, image.subspan(body, size)};
        }
        // Chunks are padded to an even length, unless the image ends first.
        at = body + size;
        if (size % 2 == 1 && at < image.size())
            ++at;
    }
    return format ? ChunkProblem::NoData : ChunkProblem::NoFormat;
}

constexpr std::uint16_t kPcmFormat = 1, kFloatFormat = 3, kExtensibleFormat = 0xFFFE;
constexpr std::size_t kPcmFormatSize = 16, kExtensibleFormatSize = 40;
// The sub-format GUID of an extensible format chunk is the format's number
// in its first two bytes followed by these fourteen.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return "0x" + text;
}

// One sample of `bits` at `at`, full scale 1.
float SampleAt(std::span<const std::uint8_t> data, std::size_t at, std::uint16_t format,
               std::uint16_t bits) {
    if (format == kFloatFormat)
        return std::bit_cast<float>(Le32(data, at));
    switch (bits) {
    case 8:
        return static_cast<float>(data[at] - 128) / 128.0F;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(Le16(data, at))) / 32768.0F;
    case 24: {
        const std::uint32_t raw = std::uint32_t{data[at]} << 8 | std::uint32_t{data[at + 1]} << 16 |
                                  std::uint32_t{data[at + 2]} << 24;
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) /
                                  2147483648.0);
    }
    default:
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(Le32(data, at))) /
                                  2147483648.0);
    }
}

} // namespace

std::optional<WavImage> ParseWavImage(std::span<const std::uint8_t> image) {
    const auto chunks = FindWavChunks(image);
    const WavChunks *found = std::get_if<WavChunks>(&chunks);
    if (found == nullptr || found->format.size() < kPcmFormatSize ||
        Le16(found->format, 0) != kPcmFormat) // PCM only
        return std::nullopt;
    WavImage wav;
    wav.channels = Le16(found->format, 2);
    wav.sampleRate = Le32(found->format, 4);
    wav.bitsPerSample = Le16(found->format, 14);
    wav.data = found->data;
    return wav;
}

WavRecording ReadWavRecording(std::span<const std::uint8_t> image) {
    const auto chunks = FindWavChunks(image);
    if (const ChunkProblem *problem = std::get_if<ChunkProblem>(&chunks)) {
        switch (*problem) {
        case ChunkProblem::NotWave:
            throw WavFormatError("not a WAV file (no RIFF/WAVE head)");
        case ChunkProblem::PastEnd:
            throw WavFormatError("a chunk runs past the end of the file");
        case ChunkProblem::NoFormat:
            throw WavFormatError("no format chunk before the samples");
        case ChunkProblem::NoData:
            throw WavFormatError("no data chunk");
        }
    }
    const WavChunks &found = std::get<WavChunks>(chunks);
    const std::span<const std::uint8_t> format = found.format;
    if (format.size() < kPcmFormatSize)
        throw WavFormatError("a format chunk of " + std::to_string(format.size()) +
                             " bytes is too short");
    std::uint16_t tag = Le16(format, 0);
    const std::uint16_t channels = Le16(format, 2);
    const std::uint32_t rate = Le32(format, 4);
    const std::uint16_t blockAlign = Le16(format, 12);
    const std::uint16_t bits = Le16(format, 14);
    if (tag == kExtensibleFormat) {
        if (format.size() < kExtensibleFormatSize || Le16(format, 16) < 22)
            throw WavFormatError("an extensible format chunk of " + std::to_string(format.size()) +
                                 " bytes is too short");
        tag = Le16(format, 24);
        if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), format.begin() + 26) ||
            (tag != kPcmFormat && tag != kFloatFormat))
            throw WavFormatError("extensible WAV of sub-format " + Hex(tag) +
                                 " is not read (PCM or 32-bit float only)");
    } else if (tag != kPcmFormat && tag != kFloatFormat) {
        throw WavFormatError("WAV format " + Hex(tag) +
                             " is not read (PCM, 32-bit float or extensible only)");
    }
    if (tag == kPcmFormat && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw WavFormatError(std::to_string(bits) + "-bit PCM is not read (8, 16, 24 or 32 only)");
    if (tag == kFloatFormat && bits != 32)
        throw WavFormatError(std::to_string(bits) + "-bit float is not read (32-bit only)");
    if (channels == 0)
        throw WavFormatError("the format has no channels");
    if (rate < kLowestRecordingRate || rate > kHighestRecordingRate)
        throw WavFormatError("a rate of " + std::to_string(rate) +
                             " Hz is outside 8000 to 192000 Hz");
    const std::size_t bytesPerSample = bits / 8u;
    if (blockAlign != channels * bytesPerSample)
        throw WavFormatError("a block of " + std::to_string(blockAlign) + " bytes does not hold " +
                             std::to_string(channels) + " samples of " + std::to_string(bits) +
                             " bits");

    WavRecording recording;
    recording.sampleRate = rate;
    recording.channels = channels;
    const std::size_t frames = found.data.size() / blockAlign;
    recording.samples.resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const float sample =
                SampleAt(found.data, frame * blockAlign + channel * bytesPerSample, tag, bits);
            if (!std::isfinite(sample))
                throw WavFormatError("a float sample is not a finite number");
            sum += sample;
        }
        recording.samples[frame] = static_cast<float>(sum / channels);
    }
    return recording;
}

} // namespace harmovik
