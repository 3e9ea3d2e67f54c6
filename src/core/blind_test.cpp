#include "core/blind_test.h"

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

} // namespace

BlindPicker SeededPicker(std::uint64_t seed) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine] { return ((*engine)() >> 63) != 0 ? BlindChoice::B : BlindChoice::A; };
}

BlindPicker FreshPicker() {
    std::random_device device;
    const std::uint64_t seed = (std::uint64_t{device()} << 32) ^ device();
    return SeededPicker(seed);
}

BlindTest::BlindTest(int trialCount, const BlindPicker &pick) {
    if (trialCount < kMinTrials || trialCount > kMaxTrials)
        throw std::invalid_argument("a blind test has 5 to 50 trials, not " +
                                    std::to_string(trialCount));
    trials_.reserve(static_cast<std::size_t>(trialCount));
    for (int i = 0; i < trialCount; ++i)
        trials_.push_back({pick(), std::nullopt});
}

BlindChoice BlindTest::hidden() const {
    if (finished())
        throw std::logic_error("the blind test is over");
    return trials_[static_cast<std::size_t>(answered_)].hidden;
}

bool BlindTest::answer(BlindChoice choice) {
    if (finished())
        throw std::logic_error("the blind test is over");
    BlindTrial &trial = trials_[static_cast<std::size_t>(answered_)];
    trial.answer = choice;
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

std::string BlindResultLine(int correct, int trials) {
    const std::int64_t tenths = ChanceByGuessingPermille(correct, trials);
    return std::to_string(correct) + " af " + std::to_string(trials) + " rigtige – " +
           std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) +
           " % sandsynlighed ved gæt";
}

} // namespace harmovik
