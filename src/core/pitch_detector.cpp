#include "core/pitch_detector.h"

#include "core/fftw_functions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace harmovik {

namespace {

// The period is looked for over the latest 0.15 s (rounded up to a power of
// two of samples, for the transform); the partials are measured over twenty
// periods of the fundamental, at least 85 ms (so that a high note in noise
// still has enough of it) and at most 0.4 s.
constexpr double kPeriodSeconds = 0.15;
constexpr double kPeriodsMeasured = 20.0;
constexpr double kShortestMeasureSeconds = 0.085;
constexpr double kLongestMeasureSeconds = 0.4;
constexpr double kShortestSoundSeconds = 0.04;

// Quieter than this (about -80 dB of full scale) is silence.
constexpr double kSilentMeanSquare = 1e-8;
// The first maximum of the self-similarity within this share of the highest
// one is the period; a tone whose best maximum is under kLeastClarity is no
// tone.
constexpr double kKeyMaximumShare = 0.9;
constexpr double kLeastClarity = 0.5;
// A peak of the spectrum counts as a partial when it stands 20 dB over the
// spectrum's median (the noise) and no more than 60 dB under the strongest
// partial. A weak peak an octave under the period found is the fundamental
// when it stands within 30 dB of the strongest peak: the self-similarity of
// a tone with a weak fundamental and few odd partials peaks at half its
// period already.
constexpr double kOverNoise = 10.0;
constexpr double kUnderStrongest = 1e-3;
constexpr double kSubOctaveUnderStrongest = 0.03;
// A sound that starts or stops within the stretch its partials are measured
// in is measured only once it fills it: the two halves of the stretch must
// hold their power within 6 dB of each other, as a steady or slowly dying
// tone does.
constexpr double kMostUnevenHalves = 4.0;
// A partial is looked for within a quarter of the fundamental of where the
// partials below it put it.
constexpr double kPartialSearchShare = 0.25;

constexpr int kPartialsFitted = 8;

std::mutex &PlannerMutex() {
    // FFTW's planner is not thread-safe; running a plan is.
    static std::mutex mutex;
    return mutex;
}

// Multiplies `values` by a Hann window of their length in place, the
// cosine turned by a rotation from sample to sample rather than worked out
// for each (in double the turned value drifts by far less than a float's
// precision over a window).
void ApplyHann(std::span<double> values) {
    const double step = 2.0 * std::numbers::pi / static_cast<double>(values.size());
    const double turnCos = std::cos(step), turnSin = std::sin(step);
    double c = std::cos(0.5 * step), s = std::sin(0.5 * step); // at the first sample's middle
    for (double &value : values) {
        value *= 0.5 - 0.5 * c;
        const double nextC = c * turnCos - s * turnSin;
        s = s * turnCos + c * turnSin;
        c = nextC;
    }
}

// The power of the windowed samples' spectrum at three frequencies (radians
// a sample), by Goertzel's recursion: exact at any frequency, not only at a
// bin. The three run side by side, so that each waits less on its own last
// step.
std::array<double, 3> PowersAt(std::span<const double> samples,
                               const std::array<double, 3> &omega) {
    const double c0 = 2.0 * std::cos(omega[0]), c1 = 2.0 * std::cos(omega[1]),
                 c2 = 2.0 * std::cos(omega[2]);
    double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, d1 = 0.0, d2 = 0.0;
    for (const double x : samples) {
        const double a = x + c0 * a1 - a2;
        const double b = x + c1 * b1 - b2;
        const double d = x + c2 * d1 - d2;
        a2 = a1;
        a1 = a;
        b2 = b1;
        b1 = b;
        d2 = d1;
        d1 = d;
    }
    return {a1 * a1 + a2 * a2 - c0 * a1 * a2, b1 * b1 + b2 * b2 - c1 * b1 * b2,
            d1 * d1 + d2 * d2 - c2 * d1 * d2};
}

// The vertex of the parabola through (-1, left), (0, middle), (1, right),
// as an offset from the middle; 0 when the three do not bend downwards.
double VertexOffset(double left, double middle, double right) {
    const double bend = left - 2.0 * middle + right;
    if (!(bend < 0.0))
        return 0.0;
    return std::clamp(0.5 * (left - right) / bend, -1.0, 1.0);
}

struct SpectrumPeak {
    double hz = 0.0;
    double magnitude = 0.0;
};

struct Partial {
    int number = 0;
    double hz = 0.0;
    double power = 0.0;
};

} // namespace

struct PitchDetector::Work {
    // Loaded before anything is planned; throws when FFTW is missing.
    const FftwFunctions &fftw = Fftw();
    double rate = 0.0;
    std::size_t periodLength = 0; // samples the period is looked for in
    std::size_t transformLength = 0;
    std::size_t historyLength = 0;

    double *transformIn = nullptr;        // transformLength real values
    fftw_complex *transformOut = nullptr; // transformLength / 2 + 1
    double *selfProduct = nullptr;        // transformLength real values
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;

    std::vector<double> period;     // the latest periodLength samples, mean taken off
    std::vector<double> similarity; // normalized self-similarity by lag
    std::vector<double> magnitude;  // the windowed spectrum's magnitude by bin
    std::vector<double> sorted;     // for the median
    std::vector<double> measured;   // the windowed samples the partials are measured in
    std::array<Partial, kPartialsFitted> partials{};

    explicit Work(double sampleRate) : rate(sampleRate) {
        periodLength = std::bit_ceil(static_cast<std::size_t>(std::ceil(kPeriodSeconds * rate)));
        transformLength = 2 * periodLength;
        historyLength =
            std::max(periodLength, static_cast<std::size_t>(kLongestMeasureSeconds * rate));
        period.resize(periodLength);
        similarity.resize(periodLength / 2 + 1);
        magnitude.resize(transformLength / 2 + 1);
        sorted.resize(magnitude.size());
        measured.resize(historyLength);

        const std::lock_guard lock(PlannerMutex());
        transformIn = fftw.allocReal(transformLength);
        transformOut = fftw.allocComplex(transformLength / 2 + 1);
        selfProduct = fftw.allocReal(transformLength);
        if (transformIn && transformOut && selfProduct) {
            const int size = static_cast<int>(transformLength);
            forward = fftw.planRealToComplex(size, transformIn, transformOut, FFTW_ESTIMATE);
            backward = fftw.planComplexToReal(size, transformOut, selfProduct, FFTW_ESTIMATE);
        }
        if (!forward || !backward) {
            release();
            throw std::bad_alloc();
        }
    }

    ~Work() {
        const std::lock_guard lock(PlannerMutex());
        release();
    }

    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    void release() {
        if (forward)
            fftw.destroyPlan(forward);
        if (backward)
            fftw.destroyPlan(backward);
        fftw.free(transformIn);
        fftw.free(transformOut);
        fftw.free(selfProduct);
        forward = backward = nullptr;
        transformIn = selfProduct = nullptr;
        transformOut = nullptr;
    }

    double binHz() const { return rate / static_cast<double>(transformLength); }

    // The period's lag in samples (with a fraction) and how alike the sound
    // is to itself at that lag, from the normalized self-similarity of the
    // `length` samples in `period`; nothing when no lag stands out.
    std::optional<std::pair<double, double>> findPeriod(std::size_t length) {
        std::fill(transformIn, transformIn + transformLength, 0.0);
        std::copy_n(period.begin(), length, transformIn);
        fftw.execute(forward);
        for (std::size_t k = 0; k < transformLength / 2 + 1; ++k) {
            const double re = transformOut[k][0], im = transformOut[k][1];
            transformOut[k][0] = re * re + im * im;
            transformOut[k][1] = 0.0;
        }
        fftw.execute(backward);

        const auto longestLag =
            std::min(static_cast<std::size_t>(rate / kLowestDetectedHz) + 2, length / 2);
        const auto shortestLag = static_cast<std::size_t>(rate / kHighestDetectedHz);
        double energy = 0.0;
        for (std::size_t j = 0; j < length; ++j)
            energy += period[j] * period[j];
        double both = 2.0 * energy; // the two overlapping parts' energies at lag 0
        const double scale = 1.0 / static_cast<double>(transformLength);
        similarity[0] = 1.0;
        for (std::size_t lag = 1; lag <= longestLag; ++lag) {
            both -= period[lag - 1] * period[lag - 1] + period[length - lag] * period[length - lag];
            similarity[lag] = both > 0.0 ? 2.0 * selfProduct[lag] * scale / both : 0.0;
        }

        // The maxima between each rise through zero and the next fall,
        // after the first fall from lag 0.
        struct KeyMaximum {
            std::size_t lag;
            double value;
        };
        std::array<KeyMaximum, 64> maxima{};
        std::size_t count = 0;
        std::size_t lag = 1;
        while (lag <= longestLag && similarity[lag] > 0.0)
            ++lag;
        std::optional<KeyMaximum> current;
        for (; lag <= longestLag && count < maxima.size(); ++lag) {
            const double value = similarity[lag];
            if (value > 0.0) {
                if (!current || value > current->value)
                    current = KeyMaximum{lag, value};
            } else if (current) {
                if (current->lag >= shortestLag)
                    maxima[count++] = *current;
                current.reset();
            }
        }
        // A rise still open at the end counts only where it turned down.
        if (current && current->lag >= shortestLag && current->lag + 1 <= longestLag &&
            count < maxima.size())
            maxima[count++] = *current;
        if (count == 0)
            return std::nullopt;

        double highest = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            highest = std::max(highest, maxima[i].value);
        for (std::size_t i = 0; i < count; ++i) {
            if (maxima[i].value < kKeyMaximumShare * highest)
                continue;
            const std::size_t at = maxima[i].lag;
            if (maxima[i].value < kLeastClarity)
                return std::nullopt;
            const double offset =
                at + 1 <= longestLag
                    ? VertexOffset(similarity[at - 1], similarity[at], similarity[at + 1])
                    : 0.0;
            return std::pair{static_cast<double>(at) + offset, maxima[i].value};
        }
        return std::nullopt;
    }

    // The Hann-windowed spectrum of the `length` samples in `period`, and
    // its median magnitude.
    double spectrum(std::size_t length) {
        std::fill(transformIn, transformIn + transformLength, 0.0);
        std::copy_n(period.begin(), length, transformIn);
        ApplyHann(std::span(transformIn, length));
        fftw.execute(forward);
        for (std::size_t k = 0; k < magnitude.size(); ++k)
            magnitude[k] = std::hypot(transformOut[k][0], transformOut[k][1]);
        std::copy(magnitude.begin() + 1, magnitude.end(), sorted.begin());
        const auto middle =
            sorted.begin() + static_cast<std::ptrdiff_t>((magnitude.size() - 1) / 2);
        std::nth_element(sorted.begin(), middle,
                         sorted.begin() + static_cast<std::ptrdiff_t>(magnitude.size() - 1));
        return *middle;
    }

    // The highest local maximum of the spectrum within `halfWidth` hertz of
    // `hz`, its frequency interpolated between bins.
    std::optional<SpectrumPeak> peakNear(double hz, double halfWidth) const {
        const double low = std::max(1.0, std::floor((hz - halfWidth) / binHz()));
        const double high = std::min(static_cast<double>(magnitude.size() - 2),
                                     std::ceil((hz + halfWidth) / binHz()));
        if (!(low <= high))
            return std::nullopt;
        std::optional<std::size_t> best;
        for (auto k = static_cast<std::size_t>(low); k <= static_cast<std::size_t>(high); ++k)
            if (magnitude[k] >= magnitude[k - 1] && magnitude[k] >= magnitude[k + 1] &&
                (!best || magnitude[k] > magnitude[*best]))
                best = k;
        if (!best || !(magnitude[*best] > 0.0))
            return std::nullopt;
        const std::size_t k = *best;
        const auto logOf = [&](std::size_t at) { return std::log(magnitude[at] + 1e-300); };
        const double offset = VertexOffset(logOf(k - 1), logOf(k), logOf(k + 1));
        return SpectrumPeak{(static_cast<double>(k) + offset) * binHz(), magnitude[k]};
    }

    // A partial's frequency found to a small fraction of a cent: the
    // maximum of the measured samples' spectrum, narrowed down from `hz`
    // (within a bin of it, from the spectrum of the period's stretch) by
    // parabolas through three points, each round five times closer.
    Partial refine(std::span<const double> samples, int number, double hz) const {
        const double toOmega = 2.0 * std::numbers::pi / rate;
        double centre = hz, width = 0.5 * rate / static_cast<double>(samples.size());
        double best = 0.0;
        for (int round = 0; round < 4; ++round) {
            const std::array<double, 3> power =
                PowersAt(samples, {(centre - width) * toOmega, centre * toOmega,
                                   (centre + width) * toOmega});
            const auto logOf = [](double p) { return std::log(p + 1e-300); };
            best = power[1];
            centre += width * VertexOffset(logOf(power[0]), logOf(power[1]), logOf(power[2]));
            width /= 5.0;
        }
        return Partial{number, centre, best};
    }
};

PitchDetector::PitchDetector(double sampleRate) {
    if (!(sampleRate >= kLowestDetectorRate && sampleRate <= kHighestDetectorRate))
        throw std::invalid_argument("a sample rate of " + std::to_string(sampleRate) +
                                    " Hz is outside 8000 to 192000 Hz");
    work_ = std::make_unique<Work>(sampleRate);
}

PitchDetector::~PitchDetector() = default;

double PitchDetector::sampleRate() const {
    return work_->rate;
}

std::size_t PitchDetector::historyLength() const {
    return work_->historyLength;
}

std::optional<PitchReading> PitchDetector::measure(std::span<const float> recent, int partial) {
    if (partial < kFirstPartialChoice || partial > kLastPartialChoice)
        throw std::invalid_argument("partial " + std::to_string(partial) + " is outside 1 to 8");
    Work &w = *work_;
    const std::size_t available = std::min(recent.size(), w.historyLength);
    if (static_cast<double>(available) < kShortestSoundSeconds * w.rate)
        return std::nullopt;
    const std::span<const float> sound = recent.last(available);

    // The period, in the latest stretch.
    const std::size_t length = std::min(available, w.periodLength);
    const std::span<const float> latest = sound.last(length);
    double mean = 0.0;
    for (const float x : latest)
        mean += x;
    mean /= static_cast<double>(length);
    double meanSquare = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        w.period[i] = latest[i] - mean;
        meanSquare += w.period[i] * w.period[i];
    }
    if (!(meanSquare / static_cast<double>(length) > kSilentMeanSquare))
        return std::nullopt;
    const auto period = w.findPeriod(length);
    if (!period)
        return std::nullopt;
    double fundamental = w.rate / period->first;

    // The spectrum: a weak fundamental an octave under, and the partials.
    const double noise = w.spectrum(length);
    const double strongest = *std::max_element(w.magnitude.begin() + 1, w.magnitude.end());
    for (int octave = 0; octave < 2 && fundamental / 2.0 >= kLowestDetectedHz; ++octave) {
        const auto under = w.peakNear(fundamental / 2.0, 0.1 * fundamental);
        if (!under || under->magnitude < kOverNoise * noise ||
            under->magnitude < kSubOctaveUnderStrongest * strongest)
            break;
        fundamental /= 2.0;
    }

    const double highestHz = std::min(0.45 * w.rate, 20000.0);
    std::size_t found = 0;
    double perPartial = fundamental, loudest = 0.0;
    std::array<SpectrumPeak, kPartialsFitted> peaks{};
    std::array<int, kPartialsFitted> numbers{};
    for (int n = 1; n <= kPartialsFitted; ++n) {
        const double expected = n * perPartial;
        if (expected > highestHz)
            break;
        const auto peak = w.peakNear(expected, kPartialSearchShare * fundamental);
        if (!peak || peak->magnitude < kOverNoise * noise)
            continue;
        peaks[found] = *peak;
        numbers[found] = n;
        ++found;
        perPartial = peak->hz / n;
        loudest = std::max(loudest, peak->magnitude);
    }

    // The partials measured over twenty periods, the window ending with the
    // latest sample.
    const auto wanted = static_cast<std::size_t>(
        std::lround(std::clamp(kPeriodsMeasured / fundamental, kShortestMeasureSeconds,
                               kLongestMeasureSeconds) *
                    w.rate));
    const std::size_t measuredLength = std::min(wanted, available);
    const std::span<const float> tail = sound.last(measuredLength);
    double tailMean = 0.0;
    for (const float x : tail)
        tailMean += x;
    tailMean /= static_cast<double>(measuredLength);
    std::array<double, 2> halves{};
    for (std::size_t i = 0; i < measuredLength; ++i)
        halves[2 * i / measuredLength] += (tail[i] - tailMean) * (tail[i] - tailMean);
    if (!((halves[0] + halves[1]) / static_cast<double>(measuredLength) > kSilentMeanSquare) ||
        !(halves[0] <= kMostUnevenHalves * halves[1] && halves[1] <= kMostUnevenHalves * halves[0]))
        return std::nullopt;
    for (std::size_t i = 0; i < measuredLength; ++i)
        w.measured[i] = tail[i] - tailMean;
    ApplyHann(std::span(w.measured.data(), measuredLength));
    const std::span<const double> samples(w.measured.data(), measuredLength);

    std::size_t fitted = 0;
    for (std::size_t i = 0; i < found; ++i)
        if (peaks[i].magnitude >= kUnderStrongest * loudest)
            w.partials[fitted++] = w.refine(samples, numbers[i], peaks[i].hz);
    if (fitted == 0)
        return std::nullopt;

    // A stiff string's partial n sounds at n f sqrt(1 + B n^2): the square
    // of each partial's frequency over its number is a straight line in n^2,
    // fitted with each partial weighed by how precisely it is known (its
    // power, and n^2 for the division by n).
    double sw = 0.0, su = 0.0, sv = 0.0, suu = 0.0, suv = 0.0;
    for (std::size_t i = 0; i < fitted; ++i) {
        const Partial &p = w.partials[i];
        const double n = p.number;
        const double u = n * n, v = (p.hz / n) * (p.hz / n), weight = p.power * n * n;
        sw += weight;
        su += weight * u;
        sv += weight * v;
        suu += weight * u * u;
        suv += weight * u * v;
    }
    if (!(sw > 0.0))
        return std::nullopt;
    double intercept = sv / sw, slope = 0.0;
    const double determinant = sw * suu - su * su;
    if (fitted >= 2 && determinant > 1e-12 * sw * suu) {
        intercept = (suu * sv - su * suv) / determinant;
        slope = (sw * suv - su * sv) / determinant;
    }
    const double squared = intercept + slope * partial * partial;
    if (!(squared > 0.0) || !std::isfinite(squared))
        return std::nullopt;
    const double hz = std::sqrt(squared);
    return PitchReading{hz, hz * partial, period->second};
}

} // namespace harmovik
