// Clip synthesis (four voices into an 8-bit mono WAV image) and the chord
// player that turns scale degrees of the current key into a chord for a sink,
// the clips played through an AudioOutput being one such sink.
#pragma once

#include "core/audio_output.h"
#include "core/chord_sink.h"
#include "core/tone.h"
#include "core/tuning.h"
#include "core/wav.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace harmovik {

inline constexpr std::uint8_t kRestingLevel = 127; // the byte of silence in every clip

using Voices = std::array<Tenths, 4>;

// The mixed waveform of four voices at phases x1..x4 (radians): each voice is
// its fundamental with the third partial at -0.11 and the fifth at +0.041.
double ToneSample(double x1, double x2, double x3, double x4);

// Sample count of a clip: durationMs * 11025 / 1000, truncated; 0 for a
// negative length. Exact over the whole 32-bit range of lengths.
std::uint64_t SampleCount(std::int32_t durationMs);

// The complete WAV image of four voices sounding for durationMs at `volume`.
// Throws std::length_error for a length whose samples no WAV image can hold
// (over 4 GiB, about 108 hours). The soft timbre is the clips' own; the full
// one (partials 1 to 8) keeps the same head, sample rate and resting level,
// and stays within the same range of bytes.
std::vector<std::uint8_t> BuildClip(const Voices &frequencies, std::int32_t durationMs,
                                    std::uint8_t volume, Timbre timbre = Timbre::Soft);

// The same image computed sample by sample exactly as the formula reads: the
// reference BuildClip must equal byte for byte.
std::vector<std::uint8_t> BuildClipStraightforward(const Voices &frequencies,
                                                   std::int32_t durationMs, std::uint8_t volume);

// Semitone number of a major-scale degree: 1 (C) -> 1, 8 -> 13, 0 -> 0 (the H
// below), -13 -> -23.
int DegreeToSemitone(int degree);

using Degrees = std::array<int, 4>;

// The table slot a degree sounds at in the key `keyOffset`. A slot outside
// the table is folded by octaves into it (the low bass of the keys H and
// A#/Bb lands one octave up), so a chord keeps its root.
int DegreeToSlot(int degree, int keyOffset);

// The four frequencies a chord of degrees sounds at.
Voices ChordFrequencies(const FreqTable &table, int keyOffset, const Degrees &degrees);

// Hands the chord, with its frequencies read from the table as it is now, to
// the sink.
void PlayChord(const FreqTable &table, int keyOffset, const Degrees &degrees,
               std::int32_t durationMs, std::uint8_t volume, ChordSink &sink);

// Builds the chord's clip from the table as it is now and plays it.
void PlayChord(const FreqTable &table, int keyOffset, const Degrees &degrees,
               std::int32_t durationMs, std::uint8_t volume, AudioOutput &output);

// The four voices of a chord for a clip: its first four frequencies, silent
// voices after the last.
Voices ClipVoices(std::span<const Tenths> frequencies);

// The chords as 8-bit clips in one timbre, played through an AudioOutput:
// what the main window's phrases sound through.
class ClipSink : public ChordSink {
public:
    explicit ClipSink(AudioOutput &output, Timbre timbre = Timbre::Soft)
        : output_(output), timbre_(timbre) {}

    void beginPhrase() override { output_.beginPhrase(); }
    void endPhrase() override { output_.endPhrase(); }
    void chord(const SoundingChord &chord) override;
    bool cancelled() const override { return output_.cancelled(); }

private:
    AudioOutput &output_;
    Timbre timbre_;
};

// The chords' clip samples, without their WAV heads, back to back: what a
// phrase's WAV file holds.
class ClipRenderSink : public ChordSink {
public:
    explicit ClipRenderSink(Timbre timbre = Timbre::Soft) : timbre_(timbre) {}

    void chord(const SoundingChord &chord) override;
    const std::vector<std::uint8_t> &samples() const { return samples_; }
    // Hands the samples over, leaving the sink empty.
    std::vector<std::uint8_t> takeSamples() { return std::move(samples_); }
    // Room for `sampleCount` samples ahead (std::length_error when no
    // vector can hold them).
    void reserve(std::uint64_t sampleCount);

private:
    Timbre timbre_;
    std::vector<std::uint8_t> samples_;
};

} // namespace harmovik
