#include "core/phrase_score.h"
#include "core/tone_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

TimedChord Chord(std::int64_t startMs, std::int32_t durationMs, double hz, int volume = 60) {
    return {startMs, durationMs, {hz, hz * 1.5}, volume};
}

TEST(PhraseScore, SamplesOfATime) {
    struct Case {
        std::int64_t ms;
        int rate;
        std::int64_t frame;
    };
    // Worked by hand: ms * rate / 1000, to the nearest sample.
    for (const Case c : {Case{0, 48000, 0}, Case{1000, 11025, 11025}, Case{7, 44100, 309},
                         Case{3, 11025, 33}, Case{250, 44100, 11025}, Case{60000, 48000, 2880000}})
        EXPECT_EQ(FrameAt(c.ms, c.rate), c.frame) << c.ms << " ms at " << c.rate;
}

TEST(PhraseScore, KeepsTheChordsAndCutsWhatDoesNotFit) {
    std::vector<TimedChord> long_;
    for (int k = 0; k < 70; ++k)
        long_.push_back(Chord(10 * k, 10, 100.0 + k));
    long_[3].frequencies.assign(30, 220.0); // more voices than the generator has
    const PhraseScore score = ScoreOf(long_, 9);
    EXPECT_EQ(score.id, 9u);
    ASSERT_EQ(score.count, PhraseScore::kMaxChords);
    EXPECT_EQ(score.chords[63].startMs, 630);
    EXPECT_EQ(score.chords[63].endMs, 640);
    EXPECT_EQ(score.chords[0].voiceCount, 2u);
    EXPECT_EQ(score.chords[0].frequencies[1], 150.0);
    EXPECT_EQ(score.chords[3].voiceCount, ToneSettings::kMaxVoices);
    EXPECT_EQ(ScoreOf({}, 1).count, 0u);
}

TEST(PhraseScore, WhichChordSoundsAndHow) {
    const std::vector<TimedChord> timeline = {Chord(0, 10, 440), Chord(10, 5, 0),
                                              Chord(15, 10, 330, 0), Chord(25, 10, 550, 127)};
    const PhraseScore score = ScoreOf(timeline, 1);
    struct Case {
        std::int64_t frame;
        std::uint32_t chord;
    };
    // At 1000 Hz a sample is a millisecond: chord k from its start up to,
    // not including, its end; past the last, the count.
    for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{14, 1}, Case{15, 2}, Case{24, 2},
                         Case{25, 3}, Case{34, 3}, Case{35, 4}, Case{1000, 4}})
        EXPECT_EQ(ChordAt(score, c.frame, 1000), c.chord) << "at sample " << c.frame;

    ToneSettings base;
    base.timbre = Timbre::Soft;
    base.volume = 30;
    const ToneSettings first = ChordSettings(base, score.chords[0]);
    EXPECT_TRUE(first.holding);
    EXPECT_EQ(first.volume, 60);
    EXPECT_EQ(first.timbre, Timbre::Soft) << "the window's timbre is the phrase's";
    EXPECT_EQ(first.voiceCount, 2u);
    EXPECT_EQ(first.frequencies[0], 440.0);
    EXPECT_FALSE(ChordSettings(base, score.chords[1]).holding) << "no voice above 0 Hz";
    EXPECT_FALSE(ChordSettings(base, score.chords[2]).holding) << "at volume 0";
    EXPECT_EQ(ChordSettings(base, score.chords[3]).volume, 127);
}

// The same phrase rendered sample by sample and in blocks of every size
// that straddles the chords' edges: the chords change on the same samples,
// so the sound is the same to the bit, and the phrase ends on one sample.
TEST(PhraseScore, ChordsChangeOnTheirSamplesHoweverTheBlocksFall) {
    constexpr int kRate = 8000; // 8 samples a millisecond
    const std::vector<TimedChord> timeline = {Chord(0, 20, 440), Chord(20, 10, 0),
                                              Chord(30, 25, 330), Chord(55, 5, 660)};
    const PhraseScore score = ScoreOf(timeline, 4);
    ToneSettings base;
    base.volume = 60;
    const std::size_t total = 70 * 8;

    // Sample by sample, what the generator holds while each one is made.
    std::vector<float> reference(total);
    std::vector<ToneSettings> held(total);
    std::size_t endedAt = total;
    {
        ToneGenerator generator(kRate);
        PhraseCursor cursor{4, true, 0, PhraseCursor::kNoChord};
        for (std::size_t k = 0; k < total; ++k) {
            if (RenderPhrase(generator, score, cursor, base, std::span(&reference[k], 1)))
                endedAt = k;
            held[k] = generator.settings();
        }
        EXPECT_FALSE(cursor.active);
    }
    const auto chordOf = [&](std::size_t k) {
        return k < 160 ? 0 : k < 240 ? 1 : k < 440 ? 2 : k < 480 ? 3 : 4;
    };
    for (std::size_t k = 0; k < total; ++k) {
        const int c = chordOf(k);
        const ToneSettings want = c < 4 ? ChordSettings(base, score.chords[c]) : base;
        ASSERT_EQ(held[k], want) << "sample " << k << " should be in chord " << c;
    }
    EXPECT_EQ(endedAt, 480u);

    for (const std::size_t block : {std::size_t{7}, std::size_t{64}, std::size_t{159},
                                    std::size_t{160}, std::size_t{161}, total}) {
        ToneGenerator generator(kRate);
        PhraseCursor cursor{4, true, 0, PhraseCursor::kNoChord};
        std::vector<float> out(total);
        int ends = 0;
        for (std::size_t at = 0; at < total; at += block)
            ends += RenderPhrase(generator, score, cursor, base,
                                 std::span(out).subspan(at, std::min(block, total - at)));
        EXPECT_EQ(out, reference) << "in blocks of " << block;
        EXPECT_EQ(ends, 1) << "in blocks of " << block;
    }
}

// A cursor kept beside a kept generator puts the phrase back too: from
// there the rest is rendered again exactly as the first time.
TEST(PhraseScore, AKeptCursorRendersTheRestAgain) {
    const PhraseScore score = ScoreOf(std::vector{Chord(0, 10, 300), Chord(10, 10, 450)}, 2);
    ToneSettings base;
    ToneGenerator generator(1000);
    PhraseCursor cursor{2, true, 0, PhraseCursor::kNoChord};
    std::vector<float> head(6), first(20), again(20);
    RenderPhrase(generator, score, cursor, base, head);
    const ToneGenerator keptGenerator = generator;
    const PhraseCursor keptCursor = cursor;
    RenderPhrase(generator, score, cursor, base, first);
    generator = keptGenerator;
    cursor = keptCursor;
    RenderPhrase(generator, score, cursor, base, again);
    EXPECT_EQ(first, again);
}

// The n-th score of a run: every chord and the id say n.
PhraseScore NumberedScore(std::uint32_t n) {
    std::vector<TimedChord> timeline;
    for (std::uint32_t k = 0; k < 1 + n % PhraseScore::kMaxChords; ++k)
        timeline.push_back(Chord(k, 1, 100.0 + n, static_cast<int>(n % 128)));
    return ScoreOf(timeline, n);
}

TEST(PhraseMailbox, TakesOnlyWhatIsNewAndAllOfIt) {
    PhraseMailbox box;
    PhraseScore got;
    std::uint32_t seen = 0;
    EXPECT_FALSE(box.take(got, seen)) << "nothing posted yet";
    box.post(NumberedScore(63));
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got, NumberedScore(63));
    EXPECT_FALSE(box.take(got, seen)) << "taken twice";
    box.post(NumberedScore(5));
    box.post(NumberedScore(6));
    ASSERT_TRUE(box.take(got, seen));
    EXPECT_EQ(got, NumberedScore(6)) << "the latest wins";
}

// As with the settings: a writer posting flat out, a reader that must
// never see parts of two scores (or, with no score taken, 20 s at most).
TEST(PhraseMailbox, AReaderNeverSeesHalfOfAWrite) {
    PhraseMailbox box;
    std::atomic<bool> enough = false, done = false;
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (std::uint32_t n = 1; !enough && std::chrono::steady_clock::now() < deadline; ++n)
            box.post(NumberedScore(n % 100'000));
        done = true;
    });
    PhraseScore got;
    std::uint32_t seen = 0;
    int taken = 0, torn = 0;
    while (!done && taken < 100) {
        if (!box.take(got, seen))
            continue;
        ++taken;
        if (got != NumberedScore(got.id))
            ++torn;
    }
    enough = true;
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << taken << " taken";
    EXPECT_EQ(taken, 100);
}

} // namespace
} // namespace harmovik
