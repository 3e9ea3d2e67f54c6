// The real sound path: clips played through PulseOutput into a private
// PulseAudio server's null sink (11025 Hz, 8-bit, mono) and recorded from its
// monitor. At the sink's own format nothing is converted, so the recording
// must hold the played samples bit for bit.

#include "audio/pulse_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "core/wav.h"
#include "sound/private_sound_server.h"
#include "sound/recording_analysis.h"
#include "sound/sound_server_test.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Live heap bytes as AddressSanitizer's allocator counts them.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

using namespace std::chrono_literals;
using soundtest::FirstSound;
using soundtest::kMonitorSilence;
using soundtest::MonitorRecorder;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytesPerMs = soundtest::kRecordedPerMs;

const Voices kTriad = {2616, 3296, 3920, 2616};

Bytes ClipData(const std::vector<std::uint8_t> &image) {
    const std::optional<WavImage> wav = ParseWavImage(image);
    if (!wav)
        return {};
    return Bytes(wav->data.begin(), wav->data.end());
}

FreqTable EqualTemperament440() {
    FreqTable table;
    table = TableFromMiddleOctave(EqualTemperamentOctave(440));
    return table;
}

// The samples of a phrase's clips end to end, as the chord player builds them.
Bytes PhraseSamples(const Phrase &phrase, const FreqTable &table, int keyOffset) {
    Bytes all;
    for (const Chord &chord : phrase) {
        const Bytes data = ClipData(BuildClip(ChordFrequencies(table, keyOffset, chord.degrees),
                                              chord.durationMs, chord.volume));
        all.insert(all.end(), data.begin(), data.end());
    }
    return all;
}

std::chrono::milliseconds PhraseLength(const Phrase &phrase) {
    std::int64_t ms = 0;
    for (const Chord &chord : phrase)
        ms += chord.durationMs;
    return std::chrono::milliseconds(ms);
}

// Checks that the recording is monitor silence, then exactly `expected`, then
// monitor silence again. Every clip starts at its resting level 127, the
// monitor's silence is 0x80, so the first sound is where the clip starts.
testing::AssertionResult RecordingIsSilenceAround(const Bytes &recording, const Bytes &expected) {
    const std::size_t start = FirstSound(recording);
    if (start == recording.size())
        return testing::AssertionFailure()
               << "nothing but silence in " << recording.size() << " recorded bytes";
    if (recording.size() - start < expected.size())
        return testing::AssertionFailure()
               << "the sound starting at byte " << start << " holds only "
               << recording.size() - start << " of " << expected.size() << " bytes";
    const auto [got, want] = std::mismatch(
        recording.begin() + static_cast<std::ptrdiff_t>(start),
        recording.begin() + static_cast<std::ptrdiff_t>(start + expected.size()), expected.begin());
    if (want != expected.end())
        return testing::AssertionFailure()
               << "sample " << (want - expected.begin()) << " of " << expected.size()
               << " differs: recorded " << int(*got) << ", played " << int(*want);
    const auto tail = recording.begin() + static_cast<std::ptrdiff_t>(start + expected.size());
    const auto noise =
        std::find_if(tail, recording.end(), [](std::uint8_t b) { return b != kMonitorSilence; });
    if (noise != recording.end())
        return testing::AssertionFailure()
               << "byte " << int(*noise) << " recorded " << (noise - tail)
               << " samples after the end of the sound";
    return testing::AssertionSuccess();
}

// Clip bytes still missing from the recording at this moment.
std::size_t MissingNow(const MonitorRecorder &recorder, std::size_t expectedBytes) {
    const Bytes now = recorder.contents();
    const std::size_t start = FirstSound(now);
    const std::size_t have = start == now.size() ? 0 : now.size() - start;
    return have >= expectedBytes ? 0 : expectedBytes - have;
}

// Live heap bytes, the measure of a leak.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

using PulseOutputTest = soundtest::SoundServerTest;

// Does `act` on a thread of its own once the recording holds `sound` of
// sound, the way the window's thread stops a phrase (or a server dies) while
// the player's thread plays it. Gives up after 10 s without that much sound.
class WhenHeard {
public:
    WhenHeard(const MonitorRecorder &recorder, std::chrono::milliseconds sound,
              std::function<void()> act)
        : thread_([this, &recorder, sound, act = std::move(act)] {
              const std::size_t bytes = static_cast<std::size_t>(sound.count()) * kBytesPerMs;
              const auto giveUp = Clock::now() + 10s;
              while (!quit_ && Clock::now() < giveUp) {
                  const Bytes now = recorder.contents();
                  const std::size_t start = FirstSound(now);
                  if (start < now.size() && now.size() - start >= bytes) {
                      actedAt_ = Clock::now();
                      act();
                      acted_ = true;
                      return;
                  }
                  std::this_thread::sleep_for(2ms);
              }
          }) {}
    ~WhenHeard() { join(); }
    WhenHeard(const WhenHeard &) = delete;
    WhenHeard &operator=(const WhenHeard &) = delete;

    // Waits for the thread; true when it acted.
    bool join() {
        quit_ = true;
        if (thread_.joinable())
            thread_.join();
        return acted_;
    }
    Clock::time_point actedAt() const { return actedAt_; }

private:
    std::atomic<bool> quit_ = false;
    std::atomic<bool> acted_ = false;
    Clock::time_point actedAt_{};
    std::thread thread_;
};

// The recorder's own delay: what a clip heard to its end may still lack in
// the recording the moment play() returns (parec is asked for 10 ms
// fragments). A play() that returned with its buffer (40 ms) still queued
// would lack more than that.
constexpr std::size_t kRecorderFlushBytes = 30 * kBytesPerMs;

TEST_F(PulseOutputTest, TriadClipIsHeardBitForBitBeforePlayReturns) {
    const std::vector<std::uint8_t> clip = BuildClip(kTriad, 2500, 60);
    const Bytes samples = ClipData(clip);
    ASSERT_EQ(samples.size(), 27562u);
    PulseOutput output("Harmovik test", server_->serverName());
    MonitorRecorder &recorder = startRecorder();

    const auto started = Clock::now();
    output.play(clip);
    const auto elapsed = Clock::now() - started;
    const std::size_t missing = MissingNow(recorder, samples.size());

    std::printf("triad: play() took %.1f ms for 2500 ms of sound; %zu bytes not yet recorded "
                "on return\n",
                std::chrono::duration<double, std::milli>(elapsed).count(), missing);
    EXPECT_GE(elapsed, 2500ms - 20ms) << "play() returned before the clip could have been heard";
    EXPECT_LE(missing, kRecorderFlushBytes) << "play() returned before the clip was heard";
    EXPECT_TRUE(RecordingIsSilenceAround(finishRecording(), samples));
}

struct PhraseCase {
    const char *name;
    Phrase (*make)(const PhraseSettings &);
    PhraseSettings settings;
    int keyOffset;
};

void PrintTo(const PhraseCase &c, std::ostream *os) {
    *os << c.name;
}

class PulseOutputPhraseTest : public PulseOutputTest,
                              public testing::WithParamInterface<PhraseCase> {};

TEST_P(PulseOutputPhraseTest, ClipsComeBackEndToEndWithNothingBetween) {
    const PhraseCase &c = GetParam();
    const FreqTable table = EqualTemperament440();
    const Phrase phrase = c.make(c.settings);
    const Bytes samples = PhraseSamples(phrase, table, c.keyOffset);
    PulseOutput output("Harmovik test", server_->serverName());
    MonitorRecorder &recorder = startRecorder();

    const auto started = Clock::now();
    PlayPhrase(phrase, table, c.keyOffset, output);
    const auto elapsed = Clock::now() - started;
    const std::size_t missing = MissingNow(recorder, samples.size());

    EXPECT_GE(elapsed, PhraseLength(phrase) - 20ms) << "the phrase returned before it was heard";
    EXPECT_LE(missing, kRecorderFlushBytes) << "the phrase returned before it was heard";
    EXPECT_TRUE(RecordingIsSilenceAround(finishRecording(), samples));
}

INSTANTIATE_TEST_SUITE_P(Phrases, PulseOutputPhraseTest,
                         testing::Values(PhraseCase{"ScaleShort", ScalePhrase, {60, 4}, 0},
                                         // with the rest (volume 0, bytes of 127) and the accent
                                         PhraseCase{"CadenceShortInA", CadencePhrase, {90, 3}, 9},
                                         PhraseCase{"TriadInBb", TriadPhrase, {127, 6}, -2}),
                         [](const testing::TestParamInfo<PhraseCase> &param) {
                             return std::string(param.param.name);
                         });

// A 16-bit clip within a phrase of 8-bit ones needs a stream of its own. Its
// samples are the 8-bit ones moved to the high byte, which the server turns
// back into exactly those bytes for the 8-bit sink.
TEST_F(PulseOutputTest, FormatChangeWithinAPhraseReopensTheStream) {
    const std::vector<std::uint8_t> first = BuildClip(kTriad, 120, 60);
    const std::vector<std::uint8_t> third = BuildClip({4400, 0, 0, 0}, 80, 100);
    const Bytes middleSamples = ClipData(BuildClip({3296, 3920, 0, 0}, 100, 90));

    std::vector<std::uint8_t> wide(first.begin(), first.begin() + kWavClipHeadSize);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wide.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto dataBytes = static_cast<std::uint32_t>(2 * middleSamples.size());
    put32(4, dataBytes + 38);
    put32(28, 2 * 11025); // bytes per second
    wide.at(32) = 2;      // block align
    wide.at(34) = 16;     // bits per sample
    put32(42, dataBytes);
    for (std::uint8_t b : middleSamples) {
        const auto value = static_cast<std::uint16_t>((b ^ 0x80u) << 8); // signed, high byte
        wide.push_back(static_cast<std::uint8_t>(value & 0xffu));
        wide.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    ASSERT_TRUE(ParseWavImage(wide).has_value());
    ASSERT_EQ(ParseWavImage(wide)->bitsPerSample, 16);

    Bytes expected = ClipData(first);
    expected.insert(expected.end(), middleSamples.begin(), middleSamples.end());
    const Bytes thirdSamples = ClipData(third);
    expected.insert(expected.end(), thirdSamples.begin(), thirdSamples.end());

    PulseOutput output("Harmovik test", server_->serverName());
    startRecorder();
    {
        PhraseScope phrase(output);
        output.play(first);
        output.play(wide);
        output.play(third);
    }
    // Each stream ends before the next begins, so the sound itself is whole.
    const Bytes recording = finishRecording();
    const std::size_t start = FirstSound(recording);
    Bytes sound;
    std::copy_if(recording.begin() + static_cast<std::ptrdiff_t>(start), recording.end(),
                 std::back_inserter(sound), [](std::uint8_t b) { return b != kMonitorSilence; });
    Bytes expectedSound;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(expectedSound),
                 [](std::uint8_t b) { return b != kMonitorSilence; });
    EXPECT_EQ(sound, expectedSound)
        << "recorded " << sound.size() << " sound bytes, played " << expectedSound.size();
}

TEST_F(PulseOutputTest, CancelFromAnotherThreadEndsThePhraseAtOnce) {
    const std::vector<std::uint8_t> clip = BuildClip(kTriad, 2500, 60);
    PulseOutput output("Harmovik test", server_->serverName());
    MonitorRecorder &recorder = startRecorder();

    const auto started = Clock::now();
    Clock::time_point returned;
    {
        WhenHeard cancel(recorder, 200ms, [&] { output.cancel(); });
        {
            PhraseScope phrase(output);
            for (int i = 0; i < 3; ++i)
                output.play(clip);
        }
        returned = Clock::now();
        ASSERT_TRUE(cancel.join()) << "the phrase was never heard";
        // A figure, not a check: the cancel is looked at every 10 ms.
        std::printf("the phrase returned %.1f ms after the cancel\n",
                    std::chrono::duration<double, std::milli>(returned - cancel.actedAt()).count());
        EXPECT_LT(returned - cancel.actedAt(), 500ms) << "play() went on writing after the cancel";
    }
    EXPECT_LT(returned - started, 1500ms) << "7500 ms of phrase did not end early";
    recorder.waitForTrailingSilence(2000, 5s);
    const Bytes recording = recorder.contents();
    const std::size_t start = FirstSound(recording);
    const auto heard =
        std::count_if(recording.begin() + static_cast<std::ptrdiff_t>(start), recording.end(),
                      [](std::uint8_t b) { return b != kMonitorSilence; });
    EXPECT_LT(heard, 27562 / 2) << "the flushed phrase still sounded";

    // The next phrase plays again, in full.
    const std::vector<std::uint8_t> next = BuildClip(kTriad, 200, 60);
    startRecorder();
    PlayPhrase(TriadPhrase({60, 4}), EqualTemperament440(), 0, output);
    EXPECT_TRUE(RecordingIsSilenceAround(finishRecording(), ClipData(next)));
}

TEST_F(PulseOutputTest, NoServerReturnsAtOnceWithOneLineOnStandardError) {
    const std::vector<std::uint8_t> clip = BuildClip(kTriad, 2500, 60);
    PulseOutput output("Harmovik test", server_->deadServerName());

    testing::internal::CaptureStderr();
    const auto started = Clock::now();
    for (int i = 0; i < 3; ++i) {
        PhraseScope phrase(output);
        output.play(clip);
        output.play(clip);
    }
    output.play(clip); // a lone clip outside a phrase
    const auto elapsed = Clock::now() - started;
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_LT(elapsed, 1000ms) << "17500 ms of clips with no server did not return at once";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.starts_with("harmovik: no sound: ")) << err;
    EXPECT_GT(err.size(), std::string("harmovik: no sound: \n").size()) << "no reason given";
}

// The sound server going away and coming back, between two phrases or in the
// middle of one (killed once the phrase is heard, as a crash would): the phrase
// ends without hanging and the next phrase after the restart plays in full.
enum class ServerLoss { StoppedBetweenPhrases, KilledMidPhrase };

void PrintTo(ServerLoss loss, std::ostream *os) {
    *os << (loss == ServerLoss::KilledMidPhrase ? "KilledMidPhrase" : "StoppedBetweenPhrases");
}

class PulseOutputServerGoneTest : public PulseOutputTest,
                                  public testing::WithParamInterface<ServerLoss> {};

TEST_P(PulseOutputServerGoneTest, NextPhrasePlaysAgainOnceTheServerIsBack) {
    const bool midPhrase = GetParam() == ServerLoss::KilledMidPhrase;
    const FreqTable table = EqualTemperament440();
    const Phrase phrase = ScalePhrase({60, 6});
    const Bytes samples = PhraseSamples(phrase, table, 0);
    PulseOutput output("Harmovik test", server_->serverName());

    startRecorder();
    PlayPhrase(phrase, table, 0, output);
    ASSERT_TRUE(RecordingIsSilenceAround(finishRecording(), samples));

    testing::internal::CaptureStderr();
    const auto started = Clock::now();
    if (midPhrase) {
        MonitorRecorder &recorder = startRecorder();
        WhenHeard kill(recorder, 50ms, [this] { server_->stop(true); });
        PlayPhrase(phrase, table, 0, output);
        EXPECT_TRUE(kill.join()) << "the phrase was never heard";
    } else {
        server_->stop();
        PlayPhrase(phrase, table, 0, output);
    }
    const auto elapsed = Clock::now() - started;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(elapsed, PhraseLength(phrase)) << "the phrase without a server took its full length";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    std::string why;
    ASSERT_TRUE(server_->start(why)) << why;
    startRecorder();
    PlayPhrase(phrase, table, 0, output);
    EXPECT_TRUE(RecordingIsSilenceAround(finishRecording(), samples));
}

INSTANTIATE_TEST_SUITE_P(Server, PulseOutputServerGoneTest,
                         testing::Values(ServerLoss::StoppedBetweenPhrases,
                                         ServerLoss::KilledMidPhrase),
                         [](const testing::TestParamInfo<ServerLoss> &param) {
                             return testing::PrintToString(param.param);
                         });

// A server that stops answering (a stopped process, a socket that takes
// connections and says nothing) must not hold the phrase for ever: it is
// given up after 2 s without progress, one line goes to standard error, and
// the next phrase tries again. (The window is not held meanwhile: the phrase
// plays on the clip phrase player's thread.)
//
// The bound asserted is the stated 2 s with room for a loaded machine; the
// lower bound shows that a server that is merely slow is given the 2 s.
constexpr auto kStallGiveUpAtLeast = 1900ms;
constexpr auto kStallGiveUpWithin = 4000ms;

// What a phrase through a stall did: how long after the stall it returned,
// and what it said.
struct StalledPhrase {
    Clock::duration sinceStall{};
    std::string standardError;
};

// Plays `phrase` through `output`; `stall` is called once: before the phrase
// starts or, with a recorder, from another thread once 300 ms of the phrase
// have been heard.
StalledPhrase PlayThroughAStall(PulseOutput &output, const Phrase &phrase,
                                const MonitorRecorder *recorder,
                                const std::function<void()> &stall) {
    StalledPhrase result;
    Clock::time_point stalled{};
    testing::internal::CaptureStderr();
    if (recorder == nullptr) {
        stall();
        stalled = Clock::now();
        PlayPhrase(phrase, EqualTemperament440(), 0, output);
    } else {
        WhenHeard later(*recorder, 300ms, stall);
        PlayPhrase(phrase, EqualTemperament440(), 0, output);
        if (later.join())
            stalled = later.actedAt();
    }
    const auto returned = Clock::now();
    result.standardError = testing::internal::GetCapturedStderr();
    result.sinceStall = stalled == Clock::time_point{} ? Clock::duration{} : returned - stalled;
    return result;
}

testing::AssertionResult GaveUpInTime(const StalledPhrase &phrase) {
    using Ms = std::chrono::duration<double, std::milli>;
    if (phrase.sinceStall < kStallGiveUpAtLeast || phrase.sinceStall > kStallGiveUpWithin)
        return testing::AssertionFailure()
               << "the phrase returned " << Ms(phrase.sinceStall).count()
               << " ms after the server stalled, not after about 2 s";
    const std::string &err = phrase.standardError;
    if (std::count(err.begin(), err.end(), '\n') != 1 || !err.starts_with("harmovik: no sound: "))
        return testing::AssertionFailure() << "not one line about the sound: \"" << err << "\"";
    return testing::AssertionSuccess();
}

struct StallCase {
    const char *name;
    Phrase phrase;
    bool midPhrase; // false: stalled before the phrase
};

void PrintTo(const StallCase &c, std::ostream *os) {
    *os << c.name;
}

class PulseOutputStallTest : public PulseOutputTest,
                             public testing::WithParamInterface<StallCase> {};

TEST_P(PulseOutputStallTest, PhraseIsGivenUpAfterTwoSecondsAndTheNextOnePlays) {
    const StallCase &c = GetParam();
    PulseOutput output("Harmovik test", server_->serverName());

    const MonitorRecorder *recorder = c.midPhrase ? &startRecorder() : nullptr;
    const StalledPhrase stalled =
        PlayThroughAStall(output, c.phrase, recorder, [this] { server_->pause(); });
    EXPECT_TRUE(GaveUpInTime(stalled));

    server_->resume();
    const Phrase next = TriadPhrase({60, 4});
    startRecorder();
    PlayPhrase(next, EqualTemperament440(), 0, output);
    EXPECT_TRUE(
        RecordingIsSilenceAround(finishRecording(), PhraseSamples(next, EqualTemperament440(), 0)));
}

INSTANTIATE_TEST_SUITE_P(
    StoppedServer, PulseOutputStallTest,
    // The triad at the start settings lasts 2.5 s; the cadence at length 10
    // 1.8 s, stopped 300 ms after it is first heard.
    testing::Values(StallCase{"StoppedBeforeTheTriad", TriadPhrase({60, 50}), false},
                    StallCase{"StoppedDuringTheCadence", CadencePhrase({60, 10}), true}),
    [](const testing::TestParamInfo<StallCase> &param) { return std::string(param.param.name); });

// A unix socket that takes every connection and never sends a byte.
class SilentSocket {
public:
    explicit SilentSocket(std::string path) : path_(std::move(path)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.size() >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0)
            return;
        listening_ = true;
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~SilentSocket() {
        stop_ = true;
        if (acceptor_.joinable())
            acceptor_.join();
        for (int fd : accepted_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
        ::unlink(path_.c_str());
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    bool listening() const { return listening_; }
    int accepted() const { return acceptedCount_; }

private:
    void acceptAll() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    accepted_.push_back(fd); // held open, never read, never answered
                    ++acceptedCount_;
                }
            }
        }
    }

    std::string path_;
    int listener_ = -1;
    bool listening_ = false;
    std::vector<int> accepted_;
    std::atomic<int> acceptedCount_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread acceptor_;
};

TEST_F(PulseOutputTest, ASocketThatNeverAnswersCostsEachPhraseTwoSeconds) {
    const std::string path = server_->runtimeDir() + "/silent";
    SilentSocket silent(path);
    ASSERT_TRUE(silent.listening()) << std::strerror(errno);
    PulseOutput output("Harmovik test", "unix:" + path);

    const StalledPhrase first = PlayThroughAStall(output, TriadPhrase({60, 50}), nullptr, [] {});
    EXPECT_TRUE(GaveUpInTime(first));
    // The next phrase tries again from a new connection, and the same
    // failure is not reported twice.
    const StalledPhrase second = PlayThroughAStall(output, TriadPhrase({60, 50}), nullptr, [] {});
    EXPECT_GE(second.sinceStall, kStallGiveUpAtLeast) << "the next phrase did not try again";
    EXPECT_LE(second.sinceStall, kStallGiveUpWithin);
    EXPECT_EQ(second.standardError, "");
    EXPECT_EQ(silent.accepted(), 2);
}

// A thousand chords through the real output: 45 phrases of 20 chords and 100
// lone clips, each opening its own stream. Live heap must not grow.
TEST_F(PulseOutputTest, AThousandChordsLeaveNoMemoryBehind) {
    const FreqTable table = EqualTemperament440();
    PulseOutput output("Harmovik test", server_->serverName());
    startRecorder();
    int chords = 0;
    auto phraseOfTwenty = [&] {
        PhraseScope phrase(output);
        for (int i = 0; i < 20; ++i, ++chords)
            PlayChord(table, i % 10, {1, 3, 5, 8}, 5, 60, output);
    };
    auto loneChord = [&] {
        PlayChord(table, chords % 10, {1, 3, 5, 1}, 5, 60, output);
        ++chords;
    };
    // Warm-up: what the sound and C libraries keep for the whole run (the
    // first connections and threads fill caches that then stay at one size).
    for (int w = 0; w < 20; ++w) {
        phraseOfTwenty();
        loneChord();
    }
    chords = 0;

    const std::size_t heapBefore = HeapInUse();
    const std::size_t residentBefore = soundtest::ResidentBytes();
    for (int round = 0; round < 5; ++round) {
        for (int p = 0; p < 9; ++p)
            phraseOfTwenty();
        for (int l = 0; l < 20; ++l)
            loneChord();
    }
    const std::size_t heapAfter = HeapInUse();
    const std::size_t residentAfter = soundtest::ResidentBytes();

    const auto growth = static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore);
    std::printf("1000 chords: live heap %zu -> %zu bytes (%+lld), resident %zu -> %zu KiB\n",
                heapBefore, heapAfter, growth, residentBefore / 1024, residentAfter / 1024);
    // The caches still move by a few KiB; anything kept per chord (the
    // smallest allocation is 16 bytes and more) or per stream grows past this.
    EXPECT_LT(growth, 16 * 1024) << "live heap grew by " << growth << " bytes over 1000 chords";
    finishRecording();
}

} // namespace
} // namespace harmovik
