// Held tones: a chord of voices whose frequencies may change while they
// sound, rendered at any sample rate into 16-bit or float samples. The
// listening window's stream plays it; nothing here knows of a sound server.
//
// Every change is smooth: a retuned voice keeps its phase (only its speed
// changes, so the waveform has no jump), and voices, loudness and timbre
// move to their new values within kFadeMs (a start fades in from silence, a
// stop fades out to it), so nothing clicks.
#pragma once

#include "core/tone.h"

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

namespace harmovik {

// What the generator is asked to sound. A plain value that copies as bytes
// (the frequencies in a fixed array): the listening window makes one, the
// sound thread hands it on and keeps copies of it without taking memory.
struct ToneSettings {
    static constexpr std::size_t kMaxVoices = 24; // the two octaves of the keyboard strip

    // Hertz, one per voice, the first `voiceCount` of them (the rest stay
    // 0); frequencies that are not positive, or not below half the sample
    // rate, are silent.
    std::array<double, kMaxVoices> frequencies{};
    std::size_t voiceCount = 0;
    int volume = 60; // the volume bar: 0 silent, 60 as loud as the phrases, 127 at most
    Timbre timbre = Timbre::Full;
    bool holding = false; // false: fade out and stay silent

    // Takes one voice per frequency; those past kMaxVoices are dropped.
    void setFrequencies(std::span<const double> hz);

    bool operator==(const ToneSettings &) const = default;
};

// Loudness of the volume bar as a sample scale: the same as the 8-bit clips
// (volume times the waveform over 10, of a full scale of 128), so that a
// chord held at 60 is as loud as the phrases at 60.
double VolumeScale(int volume);

class ToneGenerator {
public:
    // The longest any fade takes.
    static constexpr double kFadeMs = 8.0;

    explicit ToneGenerator(int sampleRate);

    int sampleRate() const { return sampleRate_; }

    // Takes the new settings: from the next sample on, voices glide to their
    // targets (a voice's pitch changes at once but keeps its phase).
    void apply(const ToneSettings &settings);
    const ToneSettings &settings() const { return settings_; }

    // True while anything sounds, a fade out included.
    bool sounding() const;

    // Fills `out` with the next samples, mono: floats within -1..1, or
    // 16-bit values (the float times 32767, rounded).
    void render(std::span<float> out);
    void render(std::span<std::int16_t> out);

private:
    struct Voice {
        double cos = 1, sin = 0;         // the phase as a point on the unit circle
        double stepCos = 1, stepSin = 0; // one sample's turn
        double fade = 0;                 // 0 silent to 1 full, eased by Smooth()
        bool wanted = false;             // fading in (or held) rather than out
        int fullPartials = 0;            // "Fuld"'s partials below the band limit
    };

    bool anyVoiceSounds() const;
    void findActiveVoices();
    double nextSample();
    void renormalise();

    int sampleRate_;
    double fadeStep_; // fade moved per sample: 0 to 1 within kFadeMs
    ToneSettings settings_;
    std::array<Voice, ToneSettings::kMaxVoices> voices_{};
    std::array<std::size_t, ToneSettings::kMaxVoices> active_{};
    std::size_t activeCount_ = 0;
    // The timbre as it sounds now, moving from `fromPartials_` to
    // `targetPartials_` over one fade; `softShare_` is how much of it is
    // "Blød" (1 all, 0 none), whose partials the band limit leaves alone.
    PartialAmplitudes partials_{}, fromPartials_{}, targetPartials_{};
    double softShare_ = 0, fromSoftShare_ = 0, targetSoftShare_ = 0;
    PartialAmplitudes softPartials_{}; // the "Blød" share of `partials_`
    double timbreProgress_ = 1;
    // The loudness scale, moving toward its target over one fade.
    double scale_ = 0, targetScale_ = 0, scaleStep_ = 0;
    std::uint32_t sinceRenormalised_ = 0;
};

// Both copy as bytes, so that the sound thread keeps them without memory of
// their own.
static_assert(std::is_trivially_copyable_v<ToneSettings>);
static_assert(std::is_trivially_copyable_v<ToneGenerator>);

} // namespace harmovik
