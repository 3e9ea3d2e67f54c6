// The blind A/B/X test: in each trial X is A or B at random, the listener
// says which, and the score is set against guessing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harmovik {

enum class BlindChoice { A, B };

struct BlindTrial {
    BlindChoice hidden = BlindChoice::A; // what X is
    std::optional<BlindChoice> answer;   // nothing until answered
    // From the first time X sounded in this trial to the answer; nothing
    // when X was not heard.
    std::optional<std::int64_t> listenedMs;
    bool answered() const { return answer.has_value(); }
    bool correct() const { return answer == hidden; }
    bool operator==(const BlindTrial &) const = default;
};

// Picks the hidden one of a trial.
using BlindPicker = std::function<BlindChoice()>;

// A fair coin from a generator seeded with `seed`: the same seed, the same
// trials (for tests).
BlindPicker SeededPicker(std::uint64_t seed);
// A fair coin freshly seeded from the system: a person's runs.
BlindPicker FreshPicker();
// A seed from the system, for a run that says afterwards how it was drawn.
std::uint64_t FreshSeed();

class BlindTest {
public:
    static constexpr int kMinTrials = 5;
    static constexpr int kMaxTrials = 50;
    static constexpr int kDefaultTrials = 10;

    // Every trial's X is picked now. Throws std::invalid_argument for a
    // count outside 5..50.
    BlindTest(int trialCount, const BlindPicker &pick);
    // The same with the coin of SeededPicker(seed): the log names the seed,
    // and the seed gives the same Xs again.
    BlindTest(int trialCount, std::uint64_t seed);

    int trialCount() const { return static_cast<int>(trials_.size()); }
    // The trial waiting for its answer, 0-based; trialCount() when done.
    int current() const { return answered_; }
    bool finished() const { return answered_ == trialCount(); }
    // What X is in the current trial: what the X key sounds. Never shown
    // before the trial is answered. Throws std::logic_error when finished.
    BlindChoice hidden() const;
    // Answers the current trial and moves on; true when it was right.
    // `listenedMs`: how long since X first sounded in it. Throws
    // std::logic_error when finished.
    bool answer(BlindChoice choice, std::optional<std::int64_t> listenedMs = std::nullopt);

    int correctCount() const;
    const std::vector<BlindTrial> &trials() const { return trials_; }
    // The seed the Xs were drawn with; nothing for a picker of its own.
    std::optional<std::uint64_t> seed() const { return seed_; }

private:
    std::vector<BlindTrial> trials_;
    int answered_ = 0;
    std::optional<std::uint64_t> seed_;
};

// Practice: one X after another, each answer told at once, nothing counted
// and no end.
class BlindPractice {
public:
    explicit BlindPractice(std::uint64_t seed);
    // What X is in the round waiting for its answer.
    BlindChoice hidden() const { return hidden_; }
    // The rounds answered so far.
    int answered() const { return answered_; }
    // Answers the round and draws the next X; the answered round.
    BlindTrial answer(BlindChoice choice);

private:
    BlindPicker pick_;
    BlindChoice hidden_ = BlindChoice::A;
    int answered_ = 0;
};

// The chance of at least `correct` right out of `trials` by guessing alone
// (one-sided binomial, p = 1/2), exact: the count of ways over 2^trials.
// For 0 <= correct <= trials <= 50; std::invalid_argument otherwise.
double ChanceByGuessing(int correct, int trials);

// The same in tenths of a percent, rounded half to even: 8 of 10 -> 55
// (5.46875 %), 10 of 10 -> 1 (0.09765625 %).
std::int64_t ChanceByGuessingPermille(int correct, int trials);

// The exact two-sided 95 % interval of the proportion right (Clopper and
// Pearson): the proportions under which `correct` of `trials`, or a score
// further out, has a chance of at least 2.5 % on each side. 0 below for no
// right answer, 1 above for all right. For 0 <= correct <= trials, 1 <=
// trials <= 50; std::invalid_argument otherwise.
struct ProportionInterval {
    double lower = 0;
    double upper = 1;
};
ProportionInterval ClopperPearson95(int correct, int trials);

// The result line the window shows: "8 af 10 rigtige – 5,5 % sandsynlighed
// ved gæt; 95 %-interval 44–97 %", the bounds rounded to whole per cent.
std::string BlindResultLine(int correct, int trials);

// The answered trials as CSV, one row each after the head
// `trial,x,answer,right,seconds,seed`: the trial from 1, X and the answer as
// A or B, right as 1 or 0, the seconds X was listened to with one decimal
// (empty when X was not heard), and the seed on every row (empty when the
// test had none). Lines end in LF.
std::string BlindTrialsCsv(const BlindTest &test);

} // namespace harmovik
