#include "core/sound.h"

#include "core/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>

namespace harmovik {

namespace {

constexpr double kPhaseDivisor = SampleRate * 10.0; // frequencies are in tenths

// The phase of a voice at sample t, evaluated in the order the formula is
// written: 2t, times pi, times the frequency, over 110250.
double Phase(Tenths frequency, std::uint32_t t) {
    return static_cast<double>(2.0 * t) * std::numbers::pi * frequency / kPhaseDivisor;
}

// The byte of a waveform value already scaled by the volume.
std::uint8_t LevelByte(double scaled) {
    // |waveform| <= 0.4604, so the scaled value stays within +-118 and fits an int.
    const auto level = static_cast<int>(scaled); // truncates toward zero
    return static_cast<std::uint8_t>((level + kRestingLevel) & 0xFF);
}

std::uint8_t SampleByte(double waveform, std::uint8_t volume) {
    return LevelByte(waveform * volume);
}

std::vector<std::uint8_t> ClipHeader(std::uint32_t samples) {
    std::vector<std::uint8_t> image;
    image.reserve(kWavClipHeadSize + samples);
    AppendWavHead(image, samples, WavHeadForm::Clip);
    return image;
}

// --- Fast rendering -------------------------------------------------------
//
// Twelve sines a sample make the straightforward loop slow. The fast path
// takes one sine and cosine per voice every kBlock samples and rotates them
// by a table of in-block angles, and gets the third and fifth partials from
// sin x by the multiple-angle identities. That differs from the library sines
// by far less than kTruncationMargin / volume; wherever the scaled sample
// lies that close to an integer, where the truncation could come out
// differently, the sample is evaluated the straightforward way. The bytes
// are therefore the same as the straightforward loop's.

constexpr std::uint32_t kBlock = 256;
constexpr double kTruncationMargin = 1e-6;
// Up to this phase the rounding of the phase itself (a few ulp, ~1e-10 rad)
// stays far inside the margin; longer or higher clips take the plain loop.
constexpr double kFastPhaseLimit = 1e6;

struct Partials {
    double s1, s3, s5;
};

Partials FromSine(double s) {
    const double s2 = s * s;
    return {s, s * (3.0 - 4.0 * s2), s * (5.0 + s2 * (16.0 * s2 - 20.0))};
}

bool FastPathApplies(const Voices &frequencies, std::uint32_t samples) {
    for (Tenths f : frequencies)
        if (std::fabs(Phase(f, samples)) > kFastPhaseLimit)
            return false;
    return true;
}

void RenderFast(const Voices &f, std::uint32_t samples, std::uint8_t volume,
                std::vector<std::uint8_t> &image) {
    // Voices that repeat another's frequency share its sines: the values are
    // bitwise the same, so the sums in voice order are unchanged.
    std::array<int, 4> source{};
    for (int k = 0; k < 4; ++k) {
        source[static_cast<std::size_t>(k)] = k;
        for (int j = 0; j < k; ++j)
            if (f[static_cast<std::size_t>(j)] == f[static_cast<std::size_t>(k)]) {
                source[static_cast<std::size_t>(k)] = j;
                break;
            }
    }

    struct Rotation {
        std::array<double, kBlock> cos, sin;
    };
    std::vector<Rotation> rotations(4);
    for (std::size_t k = 0; k < 4; ++k) {
        if (source[k] != static_cast<int>(k))
            continue;
        for (std::uint32_t j = 0; j < kBlock; ++j) {
            const double x = Phase(f[k], j);
            rotations[k].cos[j] = std::cos(x);
            rotations[k].sin[j] = std::sin(x);
        }
    }

    std::array<std::array<double, kBlock>, 4> sine{};
    std::array<const double *, 4> voice{};
    for (std::size_t k = 0; k < 4; ++k)
        voice[k] = sine[static_cast<std::size_t>(source[k])].data();

    image.resize(kWavClipHeadSize + samples);
    std::uint8_t *out = image.data() + kWavClipHeadSize;
    std::array<double, kBlock> scaled{};
    const double gain = volume;
    for (std::uint32_t start = 0; start < samples; start += kBlock) {
        const std::uint32_t count = std::min(kBlock, samples - start);
        for (std::size_t k = 0; k < 4; ++k) {
            if (source[k] != static_cast<int>(k))
                continue;
            const double x0 = Phase(f[k], start);
            const double s0 = std::sin(x0), c0 = std::cos(x0);
            const Rotation &r = rotations[k];
            for (std::uint32_t j = 0; j < count; ++j)
                sine[k][j] = s0 * r.cos[j] + c0 * r.sin[j]; // sin(x0 + xj)
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            const Partials p0 = FromSine(voice[0][j]), p1 = FromSine(voice[1][j]),
                           p2 = FromSine(voice[2][j]), p3 = FromSine(voice[3][j]);
            const double s1 = p0.s1 + p1.s1 + p2.s1 + p3.s1;
            const double s3 = p0.s3 + p1.s3 + p2.s3 + p3.s3;
            const double s5 = p0.s5 + p1.s5 + p2.s5 + p3.s5;
            scaled[j] = (s1 - 0.11 * s3 + 0.041 * s5) / 10 * gain;
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            const double fraction = std::fabs(scaled[j] - std::trunc(scaled[j]));
            if (fraction < kTruncationMargin || fraction > 1 - kTruncationMargin) {
                const std::uint32_t t = start + j;
                out[start + j] = SampleByte(
                    ToneSample(Phase(f[0], t), Phase(f[1], t), Phase(f[2], t), Phase(f[3], t)),
                    volume);
            } else {
                out[start + j] = LevelByte(scaled[j]);
            }
        }
    }
}

// --- The full timbre ------------------------------------------------------
//
// Partials 1 to 8 of each voice from one sine and cosine of its phase by the
// recurrence sin((n+1)x) = 2 cos x sin nx - sin((n-1)x). Its amplitudes add
// up to the soft tone's 1.151, so the bytes keep the same range. A voice
// goes without its partials at and above the band limit (at 11025 Hz the
// eighth of every note above 654 Hz), which would fold back as false tones;
// those it keeps are as loud as ever.

using PartialCounts = std::array<int, 4>;

PartialCounts FullPartialCounts(const Voices &f) {
    PartialCounts counts{};
    for (std::size_t k = 0; k < f.size(); ++k)
        counts[k] = FullPartialsBelowBandLimit(f[k] / 10.0, SampleRate);
    return counts;
}

double FullToneSample(const Voices &f, const PartialCounts &counts, std::uint32_t t) {
    const PartialAmplitudes &amplitude = PartialsOf(Timbre::Full);
    double sum = 0;
    for (std::size_t k = 0; k < f.size(); ++k) {
        const Tenths frequency = f[k];
        if (frequency == 0)
            continue;
        const double x = Phase(frequency, t);
        const double s1 = std::sin(x), twiceCos = 2 * std::cos(x);
        double previous = 0, current = s1;
        for (int n = 0; n < counts[k]; ++n) {
            sum += amplitude[static_cast<std::size_t>(n)] * current;
            const double next = twiceCos * current - previous;
            previous = current;
            current = next;
        }
    }
    return sum / 10;
}

void RenderFull(const Voices &f, std::uint32_t samples, std::uint8_t volume,
                std::vector<std::uint8_t> &image) {
    const PartialCounts counts = FullPartialCounts(f);
    image.reserve(kWavClipHeadSize + samples);
    for (std::uint32_t t = 0; t < samples; ++t)
        image.push_back(SampleByte(FullToneSample(f, counts, t), volume));
}

} // namespace

double ToneSample(double x1, double x2, double x3, double x4) {
    const double s1 = std::sin(x1) + std::sin(x2) + std::sin(x3) + std::sin(x4);
    const double s3 = std::sin(3 * x1) + std::sin(3 * x2) + std::sin(3 * x3) + std::sin(3 * x4);
    const double s5 = std::sin(5 * x1) + std::sin(5 * x2) + std::sin(5 * x3) + std::sin(5 * x4);
    return (s1 - 0.11 * s3 + 0.041 * s5) / 10;
}

std::uint64_t SampleCount(std::int32_t durationMs) {
    if (durationMs <= 0)
        return 0;
    // Widened: 11025 times a long length would overflow 32 bits.
    return static_cast<std::uint64_t>(std::int64_t{durationMs} * SampleRate / 1000);
}

namespace {

std::uint32_t ClipSamples(std::int32_t durationMs) {
    const std::uint64_t samples = SampleCount(durationMs);
    if (samples > std::uint64_t{UINT32_MAX} - 38)
        throw std::length_error("a clip of " + std::to_string(durationMs) +
                                " ms is too long for a WAV image");
    return static_cast<std::uint32_t>(samples);
}

} // namespace

std::vector<std::uint8_t> BuildClipStraightforward(const Voices &f, std::int32_t durationMs,
                                                   std::uint8_t volume) {
    const std::uint32_t samples = ClipSamples(durationMs);
    std::vector<std::uint8_t> image = ClipHeader(samples);
    for (std::uint32_t t = 0; t < samples; ++t) {
        const double s = ToneSample(Phase(f[0], t), Phase(f[1], t), Phase(f[2], t), Phase(f[3], t));
        image.push_back(SampleByte(s, volume));
    }
    return image;
}

std::vector<std::uint8_t> BuildClip(const Voices &frequencies, std::int32_t durationMs,
                                    std::uint8_t volume, Timbre timbre) {
    const std::uint32_t samples = ClipSamples(durationMs);
    const bool silent = volume == 0 || (frequencies[0] == 0 && frequencies[1] == 0 &&
                                        frequencies[2] == 0 && frequencies[3] == 0);
    if (silent) {
        std::vector<std::uint8_t> image = ClipHeader(samples);
        image.resize(kWavClipHeadSize + samples, kRestingLevel);
        return image;
    }
    if (timbre == Timbre::Full) {
        std::vector<std::uint8_t> image = ClipHeader(samples);
        RenderFull(frequencies, samples, volume, image);
        return image;
    }
    if (!FastPathApplies(frequencies, samples))
        return BuildClipStraightforward(frequencies, durationMs, volume);
    std::vector<std::uint8_t> image = ClipHeader(samples);
    RenderFast(frequencies, samples, volume, image);
    return image;
}

int DegreeToSemitone(int degree) {
    // Keeps 12 * octave comfortably inside int.
    constexpr int kLimit = 100'000'000;
    if (degree < -kLimit || degree > kLimit)
        throw std::out_of_range("scale degree out of range: " + std::to_string(degree));
    static constexpr std::array<int, 7> kStep = {1, 3, 5, 6, 8, 10, 12};
    const int fromC = degree - 1;
    const int octave = fromC >= 0 ? fromC / 7 : -((-fromC + 6) / 7); // floor division
    const int step = fromC - 7 * octave;                             // 0..6
    return 12 * octave + kStep[static_cast<std::size_t>(step)];
}

int DegreeToSlot(int degree, int keyOffset) {
    std::int64_t slot = std::int64_t{DegreeToSemitone(degree)} + keyOffset - 1;
    if (slot < FreqTable::kLowestSlot)
        slot += 12 * ((FreqTable::kLowestSlot - slot + 11) / 12);
    else if (slot > FreqTable::kHighestSlot)
        slot -= 12 * ((slot - FreqTable::kHighestSlot + 11) / 12);
    return static_cast<int>(slot);
}

Voices ChordFrequencies(const FreqTable &table, int keyOffset, const Degrees &degrees) {
    Voices voices{};
    for (std::size_t k = 0; k < voices.size(); ++k)
        voices[k] = table.at(DegreeToSlot(degrees[k], keyOffset));
    return voices;
}

void PlayChord(const FreqTable &table, int keyOffset, const Degrees &degrees,
               std::int32_t durationMs, std::uint8_t volume, ChordSink &sink) {
    const Voices frequencies = ChordFrequencies(table, keyOffset, degrees);
    sink.chord({frequencies, durationMs, volume});
}

void PlayChord(const FreqTable &table, int keyOffset, const Degrees &degrees,
               std::int32_t durationMs, std::uint8_t volume, AudioOutput &output) {
    ClipSink sink(output);
    PlayChord(table, keyOffset, degrees, durationMs, volume, sink);
}

Voices ClipVoices(std::span<const Tenths> frequencies) {
    Voices voices{};
    std::copy_n(frequencies.begin(), std::min(frequencies.size(), voices.size()), voices.begin());
    return voices;
}

void ClipSink::chord(const SoundingChord &chord) {
    output_.play(BuildClip(ClipVoices(chord.frequencies), chord.durationMs, chord.volume, timbre_));
}

void ClipRenderSink::chord(const SoundingChord &chord) {
    const std::vector<std::uint8_t> clip =
        BuildClip(ClipVoices(chord.frequencies), chord.durationMs, chord.volume, timbre_);
    samples_.insert(samples_.end(), clip.begin() + kWavClipHeadSize, clip.end());
}

void ClipRenderSink::reserve(std::uint64_t sampleCount) {
    if (sampleCount > samples_.max_size() - samples_.size())
        throw std::length_error("the phrase is too long to render");
    samples_.reserve(samples_.size() + static_cast<std::size_t>(sampleCount));
}

} // namespace harmovik
