#include "core/beat_meter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace harmovik {

namespace {

constexpr double kThinnedRate = 100.0;
constexpr double kShortestSeconds = 1.0;
// Rising and falling by less than this share of its mean power is steady.
constexpr double kLeastSwing = 1e-3;

// The residual power of the best fit c + a cos(w t) + b sin(w t) to `power`
// (w in radians a sample), and the swing sqrt(a^2 + b^2) over c.
struct SineFit {
    double residual = 0.0;
    double swing = 0.0;
};

SineFit FitSine(const std::vector<double> &power, double omega) {
    // The normal equations of the three unknowns, solved by Cramer's rule.
    double s1 = 0, sc = 0, ss = 0, scc = 0, sss = 0, scs = 0, sy = 0, syc = 0, sys = 0, syy = 0;
    // cos and sin of w n by turning, not worked out for each n.
    const std::complex<double> turn = std::polar(1.0, omega);
    std::complex<double> at = 1.0;
    for (std::size_t n = 0; n < power.size(); ++n, at *= turn) {
        const double c = at.real();
        const double s = at.imag();
        const double y = power[n];
        s1 += 1;
        sc += c;
        ss += s;
        scc += c * c;
        sss += s * s;
        scs += c * s;
        sy += y;
        syc += y * c;
        sys += y * s;
        syy += y * y;
    }
    const double m[3][3] = {{s1, sc, ss}, {sc, scc, scs}, {ss, scs, sss}};
    const double r[3] = {sy, syc, sys};
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (!(std::abs(d) > 0.0))
        return {syy, 0.0};
    double x[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = j == k ? r[i] : m[i][j];
        x[k] = det(mk) / d;
    }
    // The residual of a least-squares fit: sum y^2 less the fitted part.
    const double fitted = x[0] * sy + x[1] * syc + x[2] * sys;
    return {std::max(0.0, syy - fitted), x[0] > 0.0 ? std::hypot(x[1], x[2]) / x[0] : 0.0};
}

} // namespace

std::optional<double> MeasureBeats(std::span<const float> samples, double sampleRate,
                                   double coincidingHz) {
    if (!(sampleRate > 0.0) || !(coincidingHz > 0.0) ||
        static_cast<double>(samples.size()) < kShortestSeconds * sampleRate)
        return std::nullopt;
    const auto wanted = static_cast<std::size_t>(kBeatSeconds * sampleRate);
    const std::span<const float> latest = samples.last(std::min(samples.size(), wanted));

    // Down to 0 Hz, then three running means of 10 ms each: every partial
    // 100 Hz or more away falls by 40 dB or more, the two within 20 Hz by
    // under 1.5 dB, and the sum is thinned to 100 samples a second.
    const auto block =
        std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate / kThinnedRate));
    // One buffer, filtered in place: the measurement runs twice a second
    // beside the tuner, and fresh megabytes for every pass cost more than
    // the sums.
    std::vector<std::complex<double>> shifted(latest.size());
    const std::complex<double> turn =
        std::polar(1.0, -2.0 * std::numbers::pi * coincidingHz / sampleRate);
    std::complex<double> phasor = 1.0;
    for (std::size_t n = 0; n < latest.size(); ++n) {
        shifted[n] = static_cast<double>(latest[n]) * phasor;
        phasor *= turn;
        if (n % 4096 == 4095)
            phasor /= std::abs(phasor); // kept on the unit circle
    }
    std::size_t length = shifted.size();
    for (int pass = 0; pass < 3; ++pass) {
        if (length < block) {
            length = 0;
            break;
        }
        // mean[j] = shifted[j .. j + block - 1] / block, written over
        // shifted[j] once that sample has been read for the last time: the
        // sum leaves it behind one step later, so it is kept until then.
        std::complex<double> sum = 0.0;
        std::complex<double> leaving = 0.0;
        for (std::size_t n = 0; n < length; ++n) {
            sum += shifted[n];
            if (n >= block)
                sum -= leaving;
            if (n + 1 >= block) {
                const std::size_t j = n + 1 - block;
                leaving = shifted[j];
                shifted[j] = sum / static_cast<double>(block);
            }
        }
        length = length - block + 1;
    }
    shifted.resize(length);
    std::vector<double> power;
    for (std::size_t n = 0; n < shifted.size(); n += block)
        power.push_back(std::norm(shifted[n]));
    if (power.size() < 2 * static_cast<std::size_t>(kFastestBeats))
        return std::nullopt;
    double mean = 0.0;
    for (const double p : power)
        mean += p;
    mean /= static_cast<double>(power.size());
    if (!(mean > 1e-14))
        return std::nullopt;

    // The rate whose sine fits best: on a grid of 0.05 beats a second (the
    // fit's dip is 1/3 beat wide over 3 s), then narrowed by golden
    // sections to a ten-thousandth of a beat.
    const auto omegaOf = [](double beats) { return 2.0 * std::numbers::pi * beats / kThinnedRate; };
    double best = kSlowestBeats;
    double bestResidual = FitSine(power, omegaOf(best)).residual;
    for (double beats = kSlowestBeats; beats <= kFastestBeats; beats += 0.05) {
        const double residual = FitSine(power, omegaOf(beats)).residual;
        if (residual < bestResidual) {
            bestResidual = residual;
            best = beats;
        }
    }
    double low = std::max(kSlowestBeats, best - 0.05), high = std::min(kFastestBeats, best + 0.05);
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    while (high - low > 1e-4) {
        const double a = high - ratio * (high - low), b = low + ratio * (high - low);
        if (FitSine(power, omegaOf(a)).residual < FitSine(power, omegaOf(b)).residual)
            high = b;
        else
            low = a;
    }
    const double beats = (low + high) / 2.0;
    if (FitSine(power, omegaOf(beats)).swing < kLeastSwing)
        return 0.0;
    return beats;
}

} // namespace harmovik
