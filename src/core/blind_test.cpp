#include "core/blind_test.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

namespace harmovik {

namespace {

void CheckCounts(int correct, int trials) {
    if (trials < 0 || trials > BlindTest::kMaxTrials || correct < 0 || correct > trials)
        throw std::invalid_argument("no such score: " + std::to_string(correct) + " of " +
                                    std::to_string(trials));
}

// Ways of getting at least `correct` of `trials` right: the sum of the
// binomial coefficients C(trials, i) for i >= correct, exact in 64 bits.
std::uint64_t WaysAtLeast(int correct, int trials) {
    std::uint64_t coefficient = 1; // C(trials, 0)
    std::uint64_t ways = correct == 0 ? 1 : 0;
    for (int i = 1; i <= trials; ++i) {
        // C(n, i) = C(n, i - 1) * (n - i + 1) / i, exact at each step since
        // C(n, i - 1) * (n - i + 1) = C(n, i) * i, below 2^63 for n <= 50.
        coefficient = coefficient * static_cast<std::uint64_t>(trials - i + 1) /
                      static_cast<std::uint64_t>(i);
        if (i >= correct)
            ways += coefficient;
    }
    return ways;
}

// The chance of `from` to `to` right of `trials` when each is right with
// chance p.
double BinomialRange(int from, int to, int trials, double p) {
    double sum = 0;
    double coefficient = 1; // C(trials, i), exact in a double for trials <= 50
    for (int i = 0; i <= trials; ++i) {
        if (i > 0)
            coefficient = coefficient * (trials - i + 1) / i;
        if (i >= from && i <= to)
            sum += coefficient * std::pow(p, i) * std::pow(1 - p, trials - i);
    }
    return sum;
}

// The p in [0, 1] where `chance`, rising with p, reaches `target`, by
// halving: 60 halvings leave less than 1e-18 of the unit interval.
template <typename Chance> double RisingTo(double target, Chance chance) {
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (chance(middle) < target ? low : high) = middle;
    }
    return (low + high) / 2;
}

int WholePercent(double proportion) {
    return static_cast<int>(std::floor(proportion * 100 + 0.5));
}

} // namespace

std::uint64_t FreshSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
}

BlindPicker SeededPicker(std::uint64_t seed) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine] { return ((*engine)() >> 63) != 0 ? BlindChoice::B : BlindChoice::A; };
}

BlindPicker FreshPicker() {
    return SeededPicker(FreshSeed());
}

BlindTest::BlindTest(int trialCount, const BlindPicker &pick) {
    if (trialCount < kMinTrials || trialCount > kMaxTrials)
        throw std::invalid_argument("a blind test has 5 to 50 trials, not " +
                                    std::to_string(trialCount));
    trials_.reserve(static_cast<std::size_t>(trialCount));
    for (int i = 0; i < trialCount; ++i)
        trials_.push_back({pick(), std::nullopt, std::nullopt});
}

BlindTest::BlindTest(int trialCount, std::uint64_t seed)
    : BlindTest(trialCount, SeededPicker(seed)) {
    seed_ = seed;
}

BlindChoice BlindTest::hidden() const {
    if (finished())
        throw std::logic_error("the blind test is over");
    return trials_[static_cast<std::size_t>(answered_)].hidden;
}

bool BlindTest::answer(BlindChoice choice, std::optional<std::int64_t> listenedMs) {
    if (finished())
        throw std::logic_error("the blind test is over");
    BlindTrial &trial = trials_[static_cast<std::size_t>(answered_)];
    trial.answer = choice;
    trial.listenedMs = listenedMs;
    ++answered_;
    return trial.correct();
}

int BlindTest::correctCount() const {
    int count = 0;
    for (const BlindTrial &trial : trials_)
        if (trial.correct())
            ++count;
    return count;
}

BlindPractice::BlindPractice(std::uint64_t seed) : pick_(SeededPicker(seed)), hidden_(pick_()) {}

BlindTrial BlindPractice::answer(BlindChoice choice) {
    const BlindTrial answered{hidden_, choice, std::nullopt};
    hidden_ = pick_();
    ++answered_;
    return answered;
}

double ChanceByGuessing(int correct, int trials) {
    CheckCounts(correct, trials);
    return static_cast<double>(WaysAtLeast(correct, trials)) /
           static_cast<double>(std::uint64_t{1} << trials);
}

std::int64_t ChanceByGuessingPermille(int correct, int trials) {
    CheckCounts(correct, trials);
    // 1000 * ways / 2^n in integers: ways <= 2^n <= 2^50, so no overflow.
    const std::uint64_t scaled = WaysAtLeast(correct, trials) * 1000;
    const std::uint64_t unit = std::uint64_t{1} << trials;
    std::uint64_t quotient = scaled / unit;
    const std::uint64_t twice = (scaled % unit) * 2;
    if (twice > unit || (twice == unit && (quotient & 1) != 0))
        ++quotient;
    return static_cast<std::int64_t>(quotient);
}

ProportionInterval ClopperPearson95(int correct, int trials) {
    CheckCounts(correct, trials);
    if (trials == 0)
        throw std::invalid_argument("no interval without a trial");
    constexpr double kTail = 0.025;
    ProportionInterval interval;
    // Below: where `correct` or more right reaches 2.5 %; above: where
    // `correct` or fewer falls to 2.5 % (its complement rises to 97.5 %).
    if (correct > 0)
        interval.lower =
            RisingTo(kTail, [&](double p) { return BinomialRange(correct, trials, trials, p); });
    if (correct < trials)
        interval.upper =
            RisingTo(1 - kTail, [&](double p) { return 1 - BinomialRange(0, correct, trials, p); });
    return interval;
}

std::string BlindResultLine(int correct, int trials) {
    const std::int64_t tenths = ChanceByGuessingPermille(correct, trials);
    std::string line = std::to_string(correct) + " af " + std::to_string(trials) + " rigtige – " +
                       std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) +
                       " % sandsynlighed ved gæt";
    if (trials > 0) {
        const ProportionInterval interval = ClopperPearson95(correct, trials);
        line += "; 95 %-interval " + std::to_string(WholePercent(interval.lower)) + "–" +
                std::to_string(WholePercent(interval.upper)) + " %";
    }
    return line;
}

std::string BlindTrialsCsv(const BlindTest &test) {
    const auto letter = [](BlindChoice choice) { return choice == BlindChoice::A ? "A" : "B"; };
    const std::string seed = test.seed() ? std::to_string(*test.seed()) : std::string();
    std::string csv = "trial,x,answer,right,seconds,seed\n";
    int number = 0;
    for (const BlindTrial &trial : test.trials()) {
        ++number;
        if (!trial.answered())
            continue;
        std::string seconds;
        if (trial.listenedMs) {
            // Tenths of a second, rounded half up; never negative.
            const std::int64_t tenths = (std::max<std::int64_t>(*trial.listenedMs, 0) + 50) / 100;
            seconds = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        }
        csv += std::to_string(number) + "," + letter(trial.hidden) + "," + letter(*trial.answer) +
               "," + (trial.correct() ? "1" : "0") + "," + seconds + "," + seed + "\n";
    }
    return csv;
}

} // namespace harmovik
