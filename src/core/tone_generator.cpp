#include "core/tone_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace harmovik {

namespace {

// The clips hold four voices at full swing within the byte's range; more
// voices share that swing, so a chord of the whole strip cannot clip.
constexpr double kVoicesAtFullScale = 4;

// How often the rotating phase is pulled back onto the unit circle; the
// rounding of a thousand rotations moves it by far less than a 16-bit step.
constexpr std::uint32_t kRenormaliseEvery = 1024;

// 0 to 1 with no corner at either end: a fade has no kink to click.
double Smooth(double progress) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * progress);
}

double MoveToward(double value, double target, double step) {
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

double SoftShareOf(Timbre timbre) {
    return timbre == Timbre::Soft ? 1.0 : 0.0;
}

PartialAmplitudes SoftPartials(double share) {
    PartialAmplitudes amplitudes = PartialsOf(Timbre::Soft);
    for (double &amplitude : amplitudes)
        amplitude *= share;
    return amplitudes;
}

} // namespace

void ToneSettings::setFrequencies(std::span<const double> hz) {
    voiceCount = std::min(hz.size(), kMaxVoices);
    frequencies = {};
    std::copy_n(hz.begin(), voiceCount, frequencies.begin());
}

double VolumeScale(int volume) {
    return std::clamp(volume, 0, 127) / 1280.0;
}

ToneGenerator::ToneGenerator(int sampleRate) : sampleRate_(sampleRate) {
    if (sampleRate < 1000 || sampleRate > 768000)
        throw std::invalid_argument("sample rate out of range: " + std::to_string(sampleRate));
    fadeStep_ = 1000.0 / (kFadeMs * sampleRate);
    partials_ = fromPartials_ = targetPartials_ = PartialsOf(settings_.timbre);
    softShare_ = fromSoftShare_ = targetSoftShare_ = SoftShareOf(settings_.timbre);
    softPartials_ = SoftPartials(softShare_);
}

bool ToneGenerator::anyVoiceSounds() const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [](const Voice &v) { return v.fade > 0 || v.wanted; });
}

bool ToneGenerator::sounding() const {
    return anyVoiceSounds();
}

void ToneGenerator::apply(const ToneSettings &settings) {
    const bool wasSounding = anyVoiceSounds();
    const double nyquist = sampleRate_ / 2.0;
    double wanted = 0;
    for (std::size_t k = 0; k < voices_.size(); ++k) {
        Voice &voice = voices_[k];
        const double f = k < settings.voiceCount ? settings.frequencies[k] : 0.0;
        voice.wanted = settings.holding && std::isfinite(f) && f > 0 && f < nyquist;
        if (!voice.wanted)
            continue; // a voice leaving keeps its pitch while it fades
        ++wanted;
        voice.fullPartials = FullPartialsBelowBandLimit(f, sampleRate_);
        // Only the speed changes: the phase goes on from where it is.
        const double step = 2 * std::numbers::pi * f / sampleRate_;
        voice.stepCos = std::cos(step);
        voice.stepSin = std::sin(step);
    }

    if (wanted > 0) {
        const double crowd = wanted > kVoicesAtFullScale ? kVoicesAtFullScale / wanted : 1.0;
        targetScale_ = VolumeScale(settings.volume) * crowd;
        if (!wasSounding)
            scale_ = targetScale_; // from silence the voices' own fades do it
        scaleStep_ = std::fabs(targetScale_ - scale_) * fadeStep_;
    }

    const PartialAmplitudes &timbre = PartialsOf(settings.timbre);
    if (timbre != targetPartials_) {
        fromPartials_ = partials_;
        targetPartials_ = timbre;
        fromSoftShare_ = softShare_;
        targetSoftShare_ = SoftShareOf(settings.timbre);
        timbreProgress_ = wasSounding ? 0.0 : 1.0;
        if (!wasSounding) {
            partials_ = targetPartials_;
            softShare_ = targetSoftShare_;
            softPartials_ = SoftPartials(softShare_);
        }
    }
    settings_ = settings;
}

void ToneGenerator::renormalise() {
    for (Voice &voice : voices_) {
        // One Newton step toward radius 1: the drift is tiny, so that is exact enough.
        const double r2 = voice.cos * voice.cos + voice.sin * voice.sin;
        const double correction = 1.5 - 0.5 * r2;
        voice.cos *= correction;
        voice.sin *= correction;
    }
}

double ToneGenerator::nextSample() {
    if (timbreProgress_ < 1.0) {
        timbreProgress_ = std::min(1.0, timbreProgress_ + fadeStep_);
        const double mix = Smooth(timbreProgress_);
        for (std::size_t n = 0; n < partials_.size(); ++n)
            partials_[n] = fromPartials_[n] + (targetPartials_[n] - fromPartials_[n]) * mix;
        softShare_ = fromSoftShare_ + (targetSoftShare_ - fromSoftShare_) * mix;
        softPartials_ = SoftPartials(softShare_);
    }
    scale_ = MoveToward(scale_, targetScale_, scaleStep_);

    double sum = 0;
    for (std::size_t k = 0; k < activeCount_; ++k) {
        Voice &voice = voices_[active_[k]];
        voice.fade = MoveToward(voice.fade, voice.wanted ? 1.0 : 0.0, fadeStep_);
        if (voice.fade == 0) {
            // Silent: the next time it sounds it starts at phase 0, from 0.
            voice.cos = 1;
            voice.sin = 0;
            continue;
        }
        // sin nx for n = 1..8 by sin((n+1)x) = 2 cos x sin nx - sin((n-1)x).
        // Past the band limit only the "Blød" share sounds (none in "Fuld").
        const double twiceCos = 2 * voice.cos;
        const auto below = static_cast<std::size_t>(voice.fullPartials);
        double previous = 0, current = voice.sin, tone = 0;
        for (std::size_t n = 0; n < partials_.size(); ++n) {
            tone += (n < below ? partials_[n] : softPartials_[n]) * current;
            const double next = twiceCos * current - previous;
            previous = current;
            current = next;
        }
        sum += (voice.fade < 1 ? Smooth(voice.fade) : 1.0) * tone;
        // On to the next sample's phase.
        const double c = voice.cos * voice.stepCos - voice.sin * voice.stepSin;
        voice.sin = voice.sin * voice.stepCos + voice.cos * voice.stepSin;
        voice.cos = c;
    }
    if (++sinceRenormalised_ == kRenormaliseEvery) {
        sinceRenormalised_ = 0;
        renormalise();
    }
    return std::clamp(sum * scale_, -1.0, 1.0);
}

// The voices that sound or fade: the only ones a sample needs to visit.
void ToneGenerator::findActiveVoices() {
    activeCount_ = 0;
    for (std::size_t k = 0; k < voices_.size(); ++k)
        if (voices_[k].fade > 0 || voices_[k].wanted)
            active_[activeCount_++] = k;
}

void ToneGenerator::render(std::span<float> out) {
    findActiveVoices();
    for (float &sample : out)
        sample = static_cast<float>(nextSample());
}

void ToneGenerator::render(std::span<std::int16_t> out) {
    findActiveVoices();
    for (std::int16_t &sample : out)
        sample = static_cast<std::int16_t>(std::lround(nextSample() * 32767.0));
}

} // namespace harmovik
