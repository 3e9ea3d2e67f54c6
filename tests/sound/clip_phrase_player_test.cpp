// The clip phrase player: a phrase's clips played on the player's own
// thread, its "finished" told once, the stop and the failure; first through
// a recording output held at a clip where the test needs it, then through
// the real PulseAudio output and a private server.

#include "audio/clip_phrase_player.h"
#include "audio/pulse_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "sound/private_sound_server.h"
#include "sound/recording_analysis.h"
#include "sound/sound_server_test.h"
#include "support/recording_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::RecordingOutput;

FreqTable EqualTemperament440() {
    return TableFromMiddleOctave(EqualTemperamentOctave(440));
}

// Three small clips told apart by their one byte.
PhraseClips ThreeClips() {
    return {{1}, {2}, {3}};
}

// What the player told, and on which thread.
struct News {
    std::promise<std::exception_ptr> failure;
    std::thread::id thread;
    int times = 0;

    PhrasePlayer::Finished callback() {
        return [this](std::exception_ptr f) {
            thread = std::this_thread::get_id();
            if (++times == 1)
                failure.set_value(f);
        };
    }
};

// Holds the player's thread after a given clip until the test lets it go.
class Gate {
public:
    void holdAfter(RecordingOutput &output, int clip) {
        output.onClip = [this, clip](int played) {
            if (played != clip)
                return;
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return opened_; });
        };
    }
    bool waitUntilReached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return reached_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        opened_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool opened_ = false;
};

std::exception_ptr WaitFor(News &news) {
    auto future = news.failure.get_future();
    if (future.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "no \"finished\" came";
        return nullptr;
    }
    return future.get();
}

TEST(ClipPhrasePlayerTest, PlaysTheClipsInOrderAsOnePhraseOnItsOwnThread) {
    RecordingOutput output;
    ClipPhrasePlayer player(output);
    News news;
    ASSERT_TRUE(player.start(ThreeClips(), news.callback()));
    EXPECT_EQ(WaitFor(news), nullptr);
    player.stopAndWait();
    EXPECT_EQ(news.times, 1);
    EXPECT_NE(news.thread, std::this_thread::get_id())
        << "\"finished\" came on the caller's thread";
    EXPECT_EQ(output.clips, ThreeClips());
    EXPECT_EQ(output.phrasesBegun, 1);
    EXPECT_EQ(output.phrasesEnded, 1);
    EXPECT_EQ(output.maxDepth, 1);
}

TEST(ClipPhrasePlayerTest, OnePhraseAtATime) {
    RecordingOutput output;
    Gate gate;
    gate.holdAfter(output, 1);
    ClipPhrasePlayer player(output);
    News first, second;
    ASSERT_TRUE(player.start(ThreeClips(), first.callback()));
    ASSERT_TRUE(gate.waitUntilReached());
    EXPECT_FALSE(player.start({{9}}, second.callback()))
        << "a second phrase started over the first";
    gate.open();
    EXPECT_EQ(WaitFor(first), nullptr);
    player.stopAndWait();
    EXPECT_EQ(second.times, 0);
    EXPECT_EQ(output.clips, ThreeClips());
    // Once it has finished, the next one starts.
    output.onClip = nullptr;
    News third;
    ASSERT_TRUE(player.start({{4}}, third.callback()));
    EXPECT_EQ(WaitFor(third), nullptr);
    player.stopAndWait();
    EXPECT_EQ(output.clips.back(), std::vector<std::uint8_t>{4});
}

// A stop during clip n plays nothing after it, and the output's cancel does
// not outlive the phrase: the next phrase plays whole.
TEST(ClipPhrasePlayerTest, AStopEndsThePhraseAndNotTheNextOne) {
    for (int stopAt : {1, 2, 3}) {
        SCOPED_TRACE("stopped during clip " + std::to_string(stopAt));
        RecordingOutput output;
        Gate gate;
        gate.holdAfter(output, stopAt);
        ClipPhrasePlayer player(output);
        News news;
        ASSERT_TRUE(player.start(ThreeClips(), news.callback()));
        ASSERT_TRUE(gate.waitUntilReached());
        player.stop();
        gate.open();
        EXPECT_EQ(WaitFor(news), nullptr);
        // By the news the phrase is closed and its cancel gone (a later stop
        // would set it again).
        EXPECT_FALSE(output.cancelled());
        player.stopAndWait();
        EXPECT_EQ(output.clips.size(), static_cast<std::size_t>(stopAt));
        EXPECT_EQ(output.phrasesEnded, 1);

        output.onClip = nullptr;
        News next;
        ASSERT_TRUE(player.start(ThreeClips(), next.callback()));
        EXPECT_EQ(WaitFor(next), nullptr);
        player.stopAndWait();
        EXPECT_EQ(output.clips.size(), static_cast<std::size_t>(stopAt) + 3);
    }
}

// A stop made before the player's thread has taken the phrase is not lost.
// The phrase's first clip holds the thread until the stop has been made, so
// that the thread cannot have played the whole phrase first.
TEST(ClipPhrasePlayerTest, AStopRightAfterTheStartPlaysNothing) {
    RecordingOutput output;
    ClipPhrasePlayer player(output);
    for (int run = 0; run < 50; ++run) {
        News news;
        const std::size_t before = output.clips.size();
        Gate gate;
        gate.holdAfter(output, static_cast<int>(before) + 1);
        ASSERT_TRUE(player.start(ThreeClips(), news.callback()));
        player.stop();
        gate.open();
        EXPECT_EQ(WaitFor(news), nullptr);
        player.stopAndWait();
        // The thread may have played the first clip before the stop came,
        // never more.
        EXPECT_LE(output.clips.size() - before, 1u) << "run " << run;
        output.onClip = nullptr; // the gate goes with this run
    }
}

TEST(ClipPhrasePlayerTest, AFailingOutputIsToldAndThePhraseClosed) {
    RecordingOutput output;
    output.onClip = [](int clip) {
        if (clip == 2)
            throw std::runtime_error("the sound server went away");
    };
    ClipPhrasePlayer player(output);
    News news;
    ASSERT_TRUE(player.start(ThreeClips(), news.callback()));
    const std::exception_ptr failure = WaitFor(news);
    player.stopAndWait();
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "the sound server went away");
    }
    EXPECT_EQ(output.clips.size(), 2u);
    EXPECT_EQ(output.phrasesEnded, 1) << "the phrase was left open";
}

// stopAndWait() returns only once "finished" has returned, so that whoever
// it tells may go away; the player's end does the same for a phrase still
// playing.
TEST(ClipPhrasePlayerTest, StopAndWaitOutlastsTheNews) {
    RecordingOutput output;
    Gate gate;
    gate.holdAfter(output, 1);
    std::atomic<bool> newsReturned = false;
    {
        ClipPhrasePlayer player(output);
        ASSERT_TRUE(player.start(ThreeClips(), [&](std::exception_ptr) {
            // A slow listener: the sleep is the behaviour under test, as
            // stopAndWait() must outlast the news however long it takes.
            std::this_thread::sleep_for(50ms);
            newsReturned = true;
        }));
        ASSERT_TRUE(gate.waitUntilReached());
        std::thread opener([&] { gate.open(); });
        player.stopAndWait();
        EXPECT_TRUE(newsReturned);
        opener.join();
    }
    newsReturned = false;
    Gate held;
    held.holdAfter(output, 2); // the recording goes on counting: clip 2 is the next phrase's first
    {
        ClipPhrasePlayer player(output);
        ASSERT_TRUE(player.start(ThreeClips(), [&](std::exception_ptr) { newsReturned = true; }));
        ASSERT_TRUE(held.waitUntilReached());
        held.open();
    } // the player ends while its phrase plays
    EXPECT_TRUE(newsReturned);
}

// ---- Through the sound server ------------------------------------------

using ClipPhrasePlayerSoundTest = soundtest::SoundServerTest;

// The cadence through the player is heard bit for bit, its clips end to end.
TEST_F(ClipPhrasePlayerSoundTest, TheCadenceSoundsWholeAndInItsRhythm) {
    const Phrase cadence = CadencePhrase({60, 10});
    const FreqTable table = EqualTemperament440();
    PulseOutput output("Harmovik test", server_->serverName());
    ClipPhrasePlayer player(output);
    startRecorder();
    News news;
    ASSERT_TRUE(player.start(PhraseClipImages(cadence, table, 0, Timbre::Soft), news.callback()));
    EXPECT_EQ(WaitFor(news), nullptr);
    player.stopAndWait();
    const std::vector<std::uint8_t> recording = finishRecording();
    const std::vector<std::uint8_t> expected = RenderPhrase(cadence, table, 0);
    const std::size_t start = soundtest::FirstSound(recording);
    ASSERT_LE(start + expected.size(), recording.size()) << "the cadence was cut short";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           recording.begin() + static_cast<std::ptrdiff_t>(start)))
        << "the recording is not the cadence's clips end to end";
}

// Esc while the server has stopped answering: the phrase ends at once, not
// after the two seconds the output gives a stalled server.
TEST_F(ClipPhrasePlayerSoundTest, AStopDuringAStalledServerEndsThePhraseAtOnce) {
    PulseOutput output("Harmovik test", server_->serverName());
    ClipPhrasePlayer player(output);
    server_->pause();
    ::testing::internal::CaptureStderr();
    News news;
    ASSERT_TRUE(player.start(
        PhraseClipImages(TriadPhrase({60, 50}), EqualTemperament440(), 0, Timbre::Soft),
        news.callback()));
    auto finished = news.failure.get_future();
    // Well into the wait for the server, well before the give-up.
    EXPECT_EQ(finished.wait_for(500ms), std::future_status::timeout);
    const auto stopped = Clock::now();
    player.stop();
    ASSERT_EQ(finished.wait_for(5s), std::future_status::ready);
    const auto took = Clock::now() - stopped;
    player.stopAndWait();
    ::testing::internal::GetCapturedStderr();
    server_->resume();
    EXPECT_LT(took, 300ms) << "the stop waited for the stalled server";
}

} // namespace
} // namespace harmovik
