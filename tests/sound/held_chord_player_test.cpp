// The held chord through a private PulseAudio server: its null sink runs at
// 11025 Hz, 8-bit, so the player's stream must open at that rate; the
// monitor is recorded back and its pitches read with a windowed DFT.

#include "audio/held_chord_player.h"
#include "core/tone_generator.h"
#include "sound/recording_analysis.h"
#include "sound/sound_server_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace harmovik {
namespace {

using namespace std::chrono_literals;
using soundtest::ChordStrength;
using soundtest::EndOfSound;
using soundtest::FirstSound;
using soundtest::LongestQuietRun;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using State = HeldChordPlayer::State;

constexpr int kRate = soundtest::kRecordingRate; // the private server's sink
constexpr std::size_t kPerMs = soundtest::kRecordedPerMs;

// C, E and G of the middle octave in equal temperament at A = 440 Hz and at
// A = 415 Hz (a semitone apart: 440 * 2^(-9/12) = 261.63, 415 * 2^(-9/12)
// = 246.76, and so on), as the frequency table holds them in tenths.
const std::vector<double> kTriad440 = {261.6, 329.6, 392.0};
const std::vector<double> kTriad415 = {246.8, 310.9, 369.7};

template <typename Condition> bool WaitUntil(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Sink {
    int rate;
    const char *format;
};

class HeldChordPlayerTest : public soundtest::SoundServerTest {
protected:
    // Holds `chord` until the stream plays, then until the recording holds
    // `ms` of its sound.
    void HoldFor(HeldChordPlayer &player, const std::vector<double> &chord,
                 std::chrono::milliseconds ms) {
        player.start(chord);
        ASSERT_TRUE(WaitUntil([&] { return player.status().state == State::Playing; }, 5s))
            << player.status().error;
        WaitForSound(ms);
    }

    // Waits until the recording holds `ms` of sound from its first sounding
    // sample on: a length of what the server played, however late the test
    // itself runs.
    void WaitForSound(std::chrono::milliseconds ms) {
        const auto heard = [&] {
            const Bytes r = recorder_->contents();
            const std::size_t start = FirstSound(r);
            return start < r.size() &&
                   r.size() - start >= static_cast<std::size_t>(ms.count()) * kPerMs;
        };
        ASSERT_TRUE(WaitUntil(heard, ms + 5s)) << ms.count() << " ms of sound never arrived";
    }

    // Until the sound has faded and the server holds the stream paused:
    // everything written has then been heard.
    bool WaitUntilPaused(const HeldChordPlayer &player) {
        return WaitUntil([&] { return !player.holding() && server_->everyStreamCorked(); }, 5s);
    }
};

class HeldChordPlayerSinkTest : public HeldChordPlayerTest,
                                public testing::WithParamInterface<Sink> {
protected:
    void SetUp() override { startServer(GetParam().rate, GetParam().format); }
};

// A held triad switched to the other table while it sounds: the recording
// (always at 11025 Hz, 8-bit) holds the first chord, then the second, and
// no silence between them.
TEST_P(HeldChordPlayerSinkTest, RetuningWhileHoldingChangesThePitchesWithoutAGap) {
    HeldChordPlayer player("Harmovik test", server_->serverName());
    player.setTimbre(Timbre::Soft);
    startRecorder();
    HoldFor(player, kTriad440, 700ms);
    EXPECT_EQ(player.sampleRate(), GetParam().rate) << "not at the sink's own rate";
    player.retune(kTriad415);
    WaitForSound(1400ms);
    player.stop();
    const Bytes r = finishRecording();

    const std::size_t start = FirstSound(r), end = EndOfSound(r);
    ASSERT_LT(start, r.size()) << "nothing was heard";
    ASSERT_GT(end - start, 1200 * kPerMs) << "the hold was cut short";
    const std::size_t window = 200 * kPerMs;
    const std::size_t early = start + 100 * kPerMs, late = end - 100 * kPerMs - window;
    EXPECT_GT(ChordStrength(r, early, early + window, kTriad440),
              10 * ChordStrength(r, early, early + window, kTriad415))
        << "the first chord is not at A = 440 Hz";
    EXPECT_GT(ChordStrength(r, late, late + window, kTriad415),
              10 * ChordStrength(r, late, late + window, kTriad440))
        << "the retuned chord is not at A = 415 Hz";

    // No gap: from the first sound to the stop the chord never rests near
    // silence for even 3 ms (a chord at volume 60 swings 27 steps either
    // side and crosses zero at more than a step a sample).
    const soundtest::QuietRun gap = LongestQuietRun(r, start, end - 15 * kPerMs);
    EXPECT_LT(gap.length, 3 * kPerMs) << "silent for " << gap.length << " samples, "
                                      << (gap.end - start) / kPerMs << " ms into the hold";
}

// A phrase on the stream's clock: three chords with rests between them (a
// chord without voices, and one at volume 0), recorded back. Counted from
// the first chord's first sound, each chord starts within 3 ms of its time
// and at its pitches, each rest is silent, and the last chord ends on time;
// the player says the phrase is over when it is.
TEST_P(HeldChordPlayerSinkTest, APhrasesChordsStartOnTheirTimes) {
    HeldChordPlayer player("Harmovik test", server_->serverName());
    player.setTimbre(Timbre::Soft);
    const std::vector<TimedChord> phrase = {{0, 300, kTriad440, 60},
                                            {300, 100, {0, 0, 0}, 60},
                                            {400, 300, kTriad415, 60},
                                            {700, 150, kTriad440, 0},
                                            {850, 300, kTriad440, 60}};
    startRecorder();
    player.playPhrase(phrase);
    EXPECT_TRUE(player.playingPhrase());
    ASSERT_TRUE(WaitUntil([&] { return !player.playingPhrase(); }, 5s)) << player.status().error;
    ASSERT_TRUE(WaitUntilPaused(player));
    const Bytes r = finishRecording();
    EXPECT_EQ(player.underruns(), 0u) << "the server ran dry: the times say nothing";

    const auto ms = [](std::size_t samples) { return static_cast<double>(samples) / kRate * 1000; };
    const std::size_t first = FirstSound(r);
    ASSERT_LT(first, r.size()) << "nothing was heard";
    // Searched for from just after the fade out (8 ms) of the chord before.
    const std::size_t second = FirstSound(r, first + 310 * kPerMs);
    const std::size_t third = FirstSound(r, first + 710 * kPerMs);
    ASSERT_LT(third, r.size()) << "the last chord was not heard";
    EXPECT_NEAR(ms(second - first), 400, 3);
    EXPECT_NEAR(ms(third - first), 850, 3);
    EXPECT_NEAR(ms(EndOfSound(r) - first), 1150 + ToneGenerator::kFadeMs / 2,
                ToneGenerator::kFadeMs / 2 + 3);

    const std::size_t window = 200 * kPerMs;
    for (const auto &[at, chord, other] :
         {std::tuple{first, kTriad440, kTriad415}, std::tuple{second, kTriad415, kTriad440},
          std::tuple{third, kTriad440, kTriad415}}) {
        const std::size_t from = at + 50 * kPerMs;
        EXPECT_GT(ChordStrength(r, from, from + window, chord),
                  10 * ChordStrength(r, from, from + window, other))
            << "the chord at " << ms(at - first) << " ms is not at its pitches";
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, HeldChordPlayerSinkTest,
                         testing::Values(Sink{kRate, "u8"}, Sink{48000, "float32le"},
                                         Sink{44100, "s16le"}),
                         [](const testing::TestParamInfo<Sink> &p) {
                             return std::to_string(p.param.rate) + p.param.format;
                         });

// The largest step from one sample to the next within [begin, end).
int LargestStep(const Bytes &r, std::size_t begin, std::size_t end) {
    int largest = 0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < std::min(end, r.size()); ++i)
        largest = std::max(largest, std::abs(int{r[i]} - int{r[i - 1]}));
    return largest;
}

// The private server's null sink reads ahead of what it plays (by up to the
// latency the stream asks of it, half its buffer less two requests, 12.5
// ms, well past the 5 ms margin a change is written from) and cannot
// rewind: what it has read, it plays. A change written over the
// queue from before its read index would be heard as the old tone up to
// there and then the new one, with the phase it has from an earlier point:
// a jump of up to the whole swing. One soft tone at full volume switched
// between 300 and 450 Hz twelve times: no step anywhere in the hold is
// larger than the steady tones' own largest, which the middle of each
// stretch shows (and that it is the pitch asked for).
TEST_F(HeldChordPlayerTest, ARetuneNeverLandsBehindWhatTheServerHasRead) {
    const std::vector<double> low = {300.0}, high = {450.0};
    constexpr int kSwitches = 12;
    constexpr auto kFirst = 400ms, kStretch = 250ms;
    HeldChordPlayer player("Harmovik test", server_->serverName());
    player.setTimbre(Timbre::Soft);
    player.setVolume(127);
    startRecorder();
    HoldFor(player, low, kFirst);
    for (int k = 0; k < kSwitches; ++k) {
        player.retune(k % 2 == 0 ? high : low);
        WaitForSound(kFirst + (k + 1) * kStretch);
    }
    player.stop();
    const Bytes r = finishRecording();

    const std::size_t start = FirstSound(r), end = EndOfSound(r);
    ASSERT_LT(start, r.size()) << "nothing was heard";
    ASSERT_GT(end - start, std::size_t(kFirst.count() + kSwitches * kStretch.count()) * kPerMs)
        << "the hold was cut short";
    int steady = 0;
    for (int k = 0; k <= kSwitches; ++k) {
        SCOPED_TRACE("stretch " + std::to_string(k));
        // 80 to 200 ms into the stretch, wherever the switch lands within
        // 80 ms after it was asked for or 50 ms before (the start's own
        // latency may be the larger).
        const std::size_t from =
            start + (k == 0 ? 100 : kFirst.count() + (k - 1) * kStretch.count() + 80) * kPerMs;
        const std::size_t to = from + 120 * kPerMs;
        const double asked = k % 2 == 0 ? low[0] : high[0], other = k % 2 == 0 ? high[0] : low[0];
        EXPECT_GT(soundtest::LineAmplitude(r, from, to, asked),
                  10 * soundtest::LineAmplitude(r, from, to, other));
        steady = std::max(steady, LargestStep(r, from, to));
    }
    EXPECT_GE(steady, 2) << "the tone is too quiet to show a jump";
    EXPECT_LE(LargestStep(r, start, end), steady);
}

// Stopping fades out within 10 ms; closing the player ends the sound at
// once, without the fade. Either way nothing sounds on.
TEST_F(HeldChordPlayerTest, StopAndCloseEndTheSound) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "stopped");
        auto player = std::make_unique<HeldChordPlayer>("Harmovik test", server_->serverName());
        startRecorder();
        HoldFor(*player, kTriad440, 500ms);
        if (close)
            player.reset();
        else
            player->stop();
        // Silent once the server has played out what it had read.
        recorder_->waitForTrailingSilence(2000, 5s);
        if (player) { // silent and corked: the server asks for nothing more
            EXPECT_TRUE(WaitUntilPaused(*player)) << "an idle stream keeps running";
        }
        const Bytes r = finishRecording();
        const std::size_t start = FirstSound(r), end = EndOfSound(r);
        ASSERT_LT(start, r.size());
        // From the first sound to the end: the hold up to `ended` (the stream
        // starts at once; a stop is written over the queue), plus the
        // buffer and, for a stop, the fade.
        const double heardMs = static_cast<double>(end - start) / kRate * 1000;
        EXPECT_GE(heardMs, 480);
        EXPECT_LE(heardMs, 500 + 60) << "sounded on";
        player.reset();
    }
}

// Esc in the middle of a phrase: the player says at once that it is over,
// the chord fades out as a held one does, and the chords after it never
// come. An A/B switch before it retunes the chord sounding in place.
TEST_F(HeldChordPlayerTest, AStopEndsAPhraseAtOnce) {
    HeldChordPlayer player("Harmovik test", server_->serverName());
    player.setTimbre(Timbre::Soft);
    const std::vector<TimedChord> phrase = {{0, 600, kTriad440, 60},
                                            {600, 600, kTriad440, 60},
                                            {1200, 600, kTriad440, 60}},
                                  other = {{0, 600, kTriad415, 60},
                                           {600, 600, kTriad415, 60},
                                           {1200, 600, kTriad415, 60}};
    startRecorder();
    player.playPhrase(phrase);
    ASSERT_TRUE(WaitUntil([&] { return player.status().state == State::Playing; }, 5s))
        << player.status().error;
    // Stopped once the server has played a little under 400 ms of it (the
    // buffer and the fade follow); retuned halfway.
    WaitForSound(180ms);
    player.retunePhrase(other);
    WaitForSound(380ms);
    player.stop();
    EXPECT_FALSE(player.playingPhrase());
    ASSERT_TRUE(WaitUntilPaused(player));
    const Bytes r = finishRecording();

    const std::size_t start = FirstSound(r), end = EndOfSound(r);
    ASSERT_LT(start, r.size()) << "nothing was heard";
    const double heardMs = static_cast<double>(end - start) / kRate * 1000;
    EXPECT_GE(heardMs, 380);
    EXPECT_LE(heardMs, 400 + 60) << "the phrase went on";
    const std::size_t window = 120 * kPerMs;
    EXPECT_GT(ChordStrength(r, start + 30 * kPerMs, start + 30 * kPerMs + window, kTriad440),
              10 * ChordStrength(r, start + 30 * kPerMs, start + 30 * kPerMs + window, kTriad415))
        << "the phrase did not open in its own tuning";
    EXPECT_GT(ChordStrength(r, end - 30 * kPerMs - window, end - 30 * kPerMs, kTriad415),
              10 * ChordStrength(r, end - 30 * kPerMs - window, end - 30 * kPerMs, kTriad440))
        << "the switch did not retune the sounding chord";
    // After it, a held chord as before.
    player.start(kTriad440);
    ASSERT_TRUE(WaitUntil([&] { return player.status().state == State::Playing; }, 5s))
        << player.status().error;
    EXPECT_TRUE(player.holding());
    player.stop();
}

// Held again after a stop, the chord sounds again on the same connection.
TEST_F(HeldChordPlayerTest, HoldsAgainAfterAStop) {
    HeldChordPlayer player("Harmovik test", server_->serverName());
    startRecorder();
    HoldFor(player, kTriad440, 200ms);
    player.stop();
    finishRecording(); // the first hold has faded out
    startRecorder();
    player.start(kTriad415);
    WaitForSound(500ms);
    player.stop();
    const Bytes r = finishRecording();
    const std::size_t start = FirstSound(r);
    ASSERT_LT(start + 400 * kPerMs, r.size()) << "the second hold was not heard";
    EXPECT_GT(ChordStrength(r, start + 100 * kPerMs, start + 300 * kPerMs, kTriad415), 0.01);
}

// --- Server faults -------------------------------------------------------

struct CallTimes {
    Clock::duration longest{};
    template <typename Call> void time(Call call) {
        const auto before = Clock::now();
        call();
        longest = std::max(longest, Clock::now() - before);
    }
};

TEST_F(HeldChordPlayerTest, NoServerFailsAtOnceWithOneLine) {
    testing::internal::CaptureStderr();
    CallTimes calls;
    auto player = std::make_unique<HeldChordPlayer>("Harmovik test", server_->deadServerName());
    calls.time([&] { player->start(kTriad440); });
    EXPECT_TRUE(WaitUntil([&] { return player->status().state == State::Failed; }, 1s));
    EXPECT_FALSE(player->status().error.empty());
    // Never reached: it did not go away.
    EXPECT_EQ(player->status().failure, HeldChordPlayer::Failure::NotReached);
    EXPECT_EQ(player->status().failures, 1u);
    calls.time([&] { player->retune(kTriad415); });
    calls.time([&] { player->stop(); });
    calls.time([&] { player->start(kTriad440); }); // tries again, fails again
    EXPECT_TRUE(WaitUntil([&] { return player->status().failures == 2; }, 1s));
    EXPECT_EQ(player->status().state, State::Failed);
    EXPECT_EQ(player->status().failure, HeldChordPlayer::Failure::NotReached);
    calls.time([&] { player.reset(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(calls.longest, 200ms) << Ms(calls.longest) << " ms in one call";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.starts_with("harmovik: no sound: ")) << err;
}

// A server stopped in its tracks (SIGSTOP) while a chord is held: no call
// waits on it, the chord is given up after 2 s with one line, and closing
// returns at once. Let go again, it plays the next hold.
TEST_F(HeldChordPlayerTest, AStoppedServerNeverHoldsTheCaller) {
    testing::internal::CaptureStderr();
    CallTimes calls;
    auto player = std::make_unique<HeldChordPlayer>("Harmovik test", server_->serverName());
    startRecorder();
    HoldFor(*player, kTriad440, 200ms);
    server_->pause();
    const auto paused = Clock::now();
    calls.time([&] { player->retune(kTriad415); });
    calls.time([&] { player->setVolume(90); });
    calls.time([&] { player->stop(); });
    calls.time([&] { player->start(kTriad440); });
    EXPECT_TRUE(WaitUntil([&] { return player->status().state == State::Failed; }, 4s));
    const auto gaveUp = Clock::now() - paused;
    EXPECT_EQ(player->status().failure, HeldChordPlayer::Failure::NoAnswer);
    calls.time([&] { player->start(kTriad440); }); // a new attempt, into the stopped server
    calls.time([&] { player.reset(); });
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_LT(calls.longest, 200ms) << Ms(calls.longest) << " ms in one call";
    EXPECT_GE(gaveUp, 1900ms);
    EXPECT_LE(gaveUp, 2600ms) << "gave up after " << Ms(gaveUp) << " ms";
    EXPECT_EQ(err, "harmovik: no sound: the sound server did not answer for 2 s\n");

    server_->resume();
    HeldChordPlayer next("Harmovik test", server_->serverName());
    startRecorder();
    HoldFor(next, kTriad415, 400ms);
    next.stop();
    const Bytes r = finishRecording();
    EXPECT_LT(FirstSound(r) + 300 * kPerMs, r.size()) << "the next hold was not heard";
}

// The server killed while a chord is held, as a crash would: one line, and
// after a restart of the server the next hold plays on the same player.
TEST_F(HeldChordPlayerTest, AServerKilledMidHoldIsReportedOnceAndTheNextHoldPlays) {
    HeldChordPlayer player("Harmovik test", server_->serverName());
    testing::internal::CaptureStderr();
    startRecorder();
    HoldFor(player, kTriad440, 300ms);
    server_->stop(true);
    EXPECT_TRUE(WaitUntil([&] { return player.status().state == State::Failed; }, 2s));
    EXPECT_EQ(player.status().failure, HeldChordPlayer::Failure::WentAway);
    const unsigned failed = player.status().failures;
    CallTimes calls;
    calls.time([&] { player.retune(kTriad415); });
    calls.time([&] { player.start(kTriad415); }); // no server now: fails again, quietly
    EXPECT_TRUE(WaitUntil([&] { return player.status().failures > failed; }, 2s));
    EXPECT_EQ(player.status().state, State::Failed);
    EXPECT_EQ(player.status().failure, HeldChordPlayer::Failure::NotReached);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(calls.longest, 200ms);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.starts_with("harmovik: no sound: ")) << err;
    EXPECT_GE(player.failures(), 2u) << "the kill and the start without a server";

    std::string why;
    ASSERT_TRUE(server_->start(why)) << why;
    startRecorder();
    HoldFor(player, kTriad415, 500ms);
    player.stop();
    const Bytes r = finishRecording();
    const std::size_t start = FirstSound(r);
    ASSERT_LT(start + 400 * kPerMs, r.size()) << "the hold after the restart was not heard";
    EXPECT_GT(ChordStrength(r, start + 100 * kPerMs, start + 300 * kPerMs, kTriad415),
              10 * ChordStrength(r, start + 100 * kPerMs, start + 300 * kPerMs, kTriad440));
}

} // namespace
} // namespace harmovik
