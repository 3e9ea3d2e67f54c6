#include "core/tone_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harmovik {
namespace {

// The n-th settings of a run: every field says n, so a reader that saw
// parts of two writes would find them disagree.
ToneSettings Numbered(int n) {
    ToneSettings s;
    s.frequencies.assign(static_cast<std::size_t>(1 + n % 24), 100.0 + n);
    s.volume = n % 128;
    s.timbre = n % 3 == 0 ? Timbre::Soft : Timbre::Full;
    s.holding = n % 2 == 1;
    return s;
}

TEST(ToneMailbox, TakesOnlyWhatIsNewAndAllOfIt) {
    ToneMailbox box;
    ToneSettings got;
    got.frequencies.reserve(ToneSettings::kMaxVoices);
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

    ToneSettings crowd = Numbered(1);
    crowd.frequencies.assign(40, 300.0);
    box.post(crowd);
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got.frequencies.size(), ToneSettings::kMaxVoices);
    EXPECT_EQ(box.posted().frequencies.size(), ToneSettings::kMaxVoices);
}

TEST(ToneMailbox, AReaderNeverSeesHalfOfAWrite) {
    ToneMailbox box;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int n = 0; n < 200000; ++n)
            box.post(Numbered(n));
        done = true;
    });
    ToneSettings got;
    got.frequencies.reserve(ToneSettings::kMaxVoices);
    std::uint32_t seen = 0;
    int taken = 0, torn = 0;
    while (!done) {
        if (!box.take(got, seen))
            continue;
        ++taken;
        const int n = static_cast<int>(got.frequencies.at(0) - 100.0);
        if (got != Numbered(n))
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << taken << " taken";
    EXPECT_GT(taken, 10);
}

} // namespace
} // namespace harmovik
