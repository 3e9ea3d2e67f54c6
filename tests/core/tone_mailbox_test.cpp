#include "core/tone_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

// The n-th settings of a run: every field says n, so a reader that saw
// parts of two writes would find them disagree.
ToneSettings Numbered(int n) {
    ToneSettings s;
    const std::vector<double> voices(static_cast<std::size_t>(1 + n % 24), 100.0 + n);
    s.setFrequencies(voices);
    s.volume = n % 128;
    s.timbre = n % 3 == 0 ? Timbre::Soft : Timbre::Full;
    s.holding = n % 2 == 1;
    return s;
}

TEST(ToneMailbox, TakesOnlyWhatIsNewAndAllOfIt) {
    ToneMailbox box;
    ToneSettings got;
    std::uint32_t seen = 0;
    EXPECT_FALSE(box.take(got, seen)) << "nothing posted yet";
    box.post(Numbered(5));
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got, Numbered(5));
    EXPECT_FALSE(box.take(got, seen)) << "taken twice";
    box.post(Numbered(6));
    box.post(Numbered(7));
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got, Numbered(7)) << "the latest wins";

    // A count past the array (set by hand) is held to it.
    ToneSettings crowd = Numbered(1);
    crowd.voiceCount = 40;
    box.post(crowd);
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got.voiceCount, ToneSettings::kMaxVoices);
    EXPECT_EQ(box.posted().voiceCount, ToneSettings::kMaxVoices);
}

// The writer posts as fast as it can until the reader has taken a hundred
// settings (or, should the reader never get any, for 20 s; on a machine
// with a core to spare for each it takes milliseconds).
TEST(ToneMailbox, AReaderNeverSeesHalfOfAWrite) {
    ToneMailbox box;
    std::atomic<bool> enough = false, done = false;
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int n = 0; !enough && std::chrono::steady_clock::now() < deadline; ++n)
            box.post(Numbered(n % 1'000'000));
        done = true;
    });
    ToneSettings got;
    std::uint32_t seen = 0;
    int taken = 0, torn = 0;
    while (!done && taken < 100) {
        if (!box.take(got, seen))
            continue;
        ++taken;
        const int n = static_cast<int>(got.frequencies.at(0) - 100.0);
        if (got != Numbered(n))
            ++torn;
    }
    enough = true;
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << taken << " taken";
    EXPECT_EQ(taken, 100);
}

} // namespace
} // namespace harmovik
