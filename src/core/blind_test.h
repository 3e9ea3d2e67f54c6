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

class BlindTest {
public:
    static constexpr int kMinTrials = 5;
    static constexpr int kMaxTrials = 50;
    static constexpr int kDefaultTrials = 10;

    // Every trial's X is picked now. Throws std::invalid_argument for a
    // count outside 5..50.
    BlindTest(int trialCount, const BlindPicker &pick);

    int trialCount() const { return static_cast<int>(trials_.size()); }
    // The trial waiting for its answer, 0-based; trialCount() when done.
    int current() const { return answered_; }
    bool finished() const { return answered_ == trialCount(); }
    // What X is in the current trial: what the X key sounds. Never shown
    // before the trial is answered. Throws std::logic_error when finished.
    BlindChoice hidden() const;
    // Answers the current trial and moves on; true when it was right.
    // Throws std::logic_error when finished.
    bool answer(BlindChoice choice);

    int correctCount() const;
    const std::vector<BlindTrial> &trials() const { return trials_; }

private:
    std::vector<BlindTrial> trials_;
    int answered_ = 0;
};

// The chance of at least `correct` right out of `trials` by guessing alone
// (one-sided binomial, p = 1/2), exact: the count of ways over 2^trials.
// For 0 <= correct <= trials <= 50; std::invalid_argument otherwise.
double ChanceByGuessing(int correct, int trials);

// The same in tenths of a percent, rounded half to even: 8 of 10 -> 55
// (5.46875 %), 10 of 10 -> 1 (0.09765625 %).
std::int64_t ChanceByGuessingPermille(int correct, int trials);

// The result line the window shows: "8 af 10 rigtige – 5,5 % sandsynlighed
// ved gæt".
std::string BlindResultLine(int correct, int trials);

} // namespace harmovik
