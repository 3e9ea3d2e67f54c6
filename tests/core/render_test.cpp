// Rendering a phrase into one run of samples, the WAV file that holds it and
// the built-in tunings by name.
#include "core/builtin_tunings.h"
#include "core/keys.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/temperaments.h"
#include "core/tone.h"
#include "core/wav.h"
#include "support/case_names.h"
#include "support/recording_output.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using Bytes = std::vector<std::uint8_t>;

FreqTable Builtin(std::string_view name) {
    const auto table = BuiltinTuningTable(name);
    if (!table)
        throw std::invalid_argument("no built-in tuning " + std::string(name));
    return *table;
}

// The five-limit scale read from its Scala text, with no mapping.
FreqTable FiveLimitScala() {
    return TableFromMiddleOctave(
        ReadScalaTuning({"five-limit.scl", testing::kFiveLimitScala}, std::nullopt).middleOctave);
}

// What the sound server would receive: the sample data of every clip played,
// back to back.
Bytes PlayedSamples(const Phrase &phrase, const FreqTable &table, int keyOffset) {
    testing::RecordingOutput output;
    PlayPhrase(phrase, table, keyOffset, output);
    Bytes samples;
    for (const Bytes &clip : output.clips) {
        const auto image = ParseWavImage(clip);
        if (!image)
            throw std::runtime_error("the output received a clip that is no WAV image");
        samples.insert(samples.end(), image->data.begin(), image->data.end());
    }
    return samples;
}

struct RenderCase {
    const char *name;
    std::function<Phrase(const PhraseSettings &)> phrase;
    PhraseSettings settings;
    FreqTable table;
    int keyOffset;
    std::size_t samples; // the expected length, from the chord lengths by hand
};

void PrintTo(const RenderCase &c, std::ostream *os) {
    *os << c.name;
}

class RenderPhraseTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderPhraseTest, EqualsTheSamplesPlayingSends) {
    const RenderCase &c = GetParam();
    const FreqTable &table = c.table;
    const Phrase phrase = c.phrase(c.settings);
    const Bytes rendered = RenderPhrase(phrase, table, c.keyOffset);
    EXPECT_EQ(rendered.size(), c.samples);
    const Bytes played = PlayedSamples(phrase, table, c.keyOffset);
    ASSERT_EQ(rendered.size(), played.size());
    EXPECT_TRUE(rendered == played)
        << "first difference at sample "
        << std::mismatch(rendered.begin(), rendered.end(), played.begin()).first - rendered.begin();
}

// Sample counts: each chord's length times 11.025, truncated, summed. The
// cadence at the start values: 3 x 5512 + 6 x 2756 + 4 x 8268 + 8544 + 8820
// + 16537.
INSTANTIATE_TEST_SUITE_P(
    Phrases, RenderPhraseTest,
    ::testing::Values(
        RenderCase{
            "ScaleAtStart", ScalePhrase, {60, 50}, Builtin("equal-440"), 0, 3 * 5512 + 12 * 2756},
        RenderCase{"TriadAtStart", TriadPhrase, {60, 50}, Builtin("equal-440"), 0, 27562},
        RenderCase{"CadenceAtStart", CadencePhrase, {60, 50}, Builtin("equal-440"), 0, 100045},
        RenderCase{"CadenceJust415", CadencePhrase, {60, 50}, Builtin("just-415"), 0, 100045},
        RenderCase{"CadencePythagorean415InA",
                   CadencePhrase,
                   {90, 50},
                   Builtin("pythagorean-415"),
                   9,
                   100045},
        RenderCase{
            "CadenceInHFoldsTheBass", CadencePhrase, {60, 50}, Builtin("equal-440"), -1, 100045},
        RenderCase{"CadenceInBbFoldsTheBass",
                   CadencePhrase,
                   {60, 50},
                   Builtin("well-tempered-440"),
                   -2,
                   100045},
        RenderCase{
            "CadenceLoudAndLong", CadencePhrase, {127, 100}, Builtin("equal-415"), 6, 200098},
        RenderCase{"CadenceLengthZero", CadencePhrase, {60, 0}, Builtin("equal-440"), 0, 0},
        RenderCase{"TriadVolumeZero", TriadPhrase, {0, 50}, Builtin("equal-440"), 0, 27562},
        RenderCase{"CadenceScalaScaleInBb", CadencePhrase, {60, 50}, FiveLimitScala(), -2, 100045},
        RenderCase{
            "ScaleShortest", ScalePhrase, {60, 1}, Builtin("just-440"), 3, 3 * 110 + 12 * 55}),
    testing::CaseName<RenderCase>);

TEST(RenderPhrase, TriadStartsAsTheWindowsTriadSounds) {
    const Bytes samples = RenderPhrase(TriadPhrase({60, 50}), Builtin("equal-440"), 0);
    ASSERT_EQ(samples.size(), 27562u);
    EXPECT_EQ(Bytes(samples.begin(), samples.begin() + 12),
              (Bytes{127, 130, 133, 136, 140, 143, 147, 150, 151, 152, 151, 149}));
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_EQ(*low, 100);
    EXPECT_EQ(*high, 154);
}

TEST(RenderPhrase, CadenceRestIsSilenceInItsPlace) {
    const Bytes samples = RenderPhrase(CadencePhrase({60, 50}), Builtin("equal-440"), 0);
    ASSERT_EQ(samples.size(), 100045u);
    // The eight notes before the rest: 5512 + 6 x 2756 + 5512 samples.
    constexpr std::size_t kRestStart = 27560, kRestEnd = kRestStart + 5512;
    EXPECT_TRUE(std::all_of(samples.begin() + kRestStart, samples.begin() + kRestEnd,
                            [](std::uint8_t s) { return s == kRestingLevel; }));
    EXPECT_NE(samples[kRestStart - 1], kRestingLevel); // the C before it still sounds
    EXPECT_NE(samples[kRestEnd + 1], kRestingLevel);   // the first chord after it
}

TEST(RenderPhrase, VolumeZeroIsAllSilence) {
    const Bytes samples = RenderPhrase(CadencePhrase({0, 50}), Builtin("just-440"), 0);
    ASSERT_EQ(samples.size(), 100045u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), kRestingLevel), 100045);
}

TEST(WavFile, HeadAndPadOfASmallFile) {
    const Bytes samples = {127, 200, 3};
    const Bytes expected = {
        0x52, 0x49, 0x46, 0x46, 0x28, 0x00, 0x00, 0x00, // "RIFF", 40 bytes follow
        0x57, 0x41, 0x56, 0x45,                         // "WAVE"
        0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, // "fmt ", 16 bytes
        0x01, 0x00, 0x01, 0x00,                         // PCM, mono
        0x11, 0x2b, 0x00, 0x00, 0x11, 0x2b, 0x00, 0x00, // 11025 Hz, 11025 bytes/s
        0x01, 0x00, 0x08, 0x00,                         // block align 1, 8 bits
        0x64, 0x61, 0x74, 0x61, 0x03, 0x00, 0x00, 0x00, // "data", 3 bytes
        127,  200,  3,    0x00,                         // the samples and the pad byte
    };
    EXPECT_EQ(WavFile(samples), expected);
}

TEST(WavFile, EmptyAndEvenFilesHaveNoPad) {
    const Bytes empty = WavFile({});
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(Bytes(empty.begin() + 4, empty.begin() + 8), (Bytes{36, 0, 0, 0}));
    EXPECT_EQ(Bytes(empty.begin() + 40, empty.end()), (Bytes{0, 0, 0, 0}));

    const Bytes two = WavFile(Bytes{1, 2});
    ASSERT_EQ(two.size(), 46u);
    EXPECT_EQ(Bytes(two.begin() + 4, two.begin() + 8), (Bytes{38, 0, 0, 0}));
    EXPECT_EQ(Bytes(two.begin() + 40, two.end()), (Bytes{2, 0, 0, 0, 1, 2}));
}

TEST(WavFile, ReadsBackAsTheSamePcmFormat) {
    const Bytes samples = RenderPhrase(TriadPhrase({60, 1}), Builtin("equal-440"), 0);
    ASSERT_EQ(samples.size(), 551u) << "an odd count exercises the pad";
    const Bytes file = WavFile(samples);
    const auto image = ParseWavImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->channels, 1);
    EXPECT_EQ(image->sampleRate, 11025u);
    EXPECT_EQ(image->bitsPerSample, 8);
    EXPECT_TRUE(std::equal(image->data.begin(), image->data.end(), samples.begin(), samples.end()));
}

TEST(WavFileHead, SizesThatDoNotFitThirtyTwoBitsAreRefused) {
    // The largest sample counts whose RIFF size (36 + data + pad) still fits.
    const auto even = WavFileHead(4294967258u);
    EXPECT_EQ(Bytes(even.begin() + 4, even.begin() + 8), (Bytes{0xfe, 0xff, 0xff, 0xff}));
    EXPECT_EQ(Bytes(even.begin() + 40, even.end()), (Bytes{0xda, 0xff, 0xff, 0xff}));
    // One more needs a pad byte and reaches 2^32.
    EXPECT_THROW(WavFileHead(4294967259u), std::length_error);
    EXPECT_THROW(WavFileHead(4294967295u), std::length_error);
    EXPECT_THROW(WavFileHead(std::uint64_t{1} << 40), std::length_error);
    EXPECT_THROW(WavFileHead(std::numeric_limits<std::uint64_t>::max()), std::length_error);
}

TEST(WavClipHead, TheClipsOwnHeadForThreeSamples) {
    std::vector<std::uint8_t> head = {0xAA}; // appended after what is there
    AppendWavHead(head, 3, WavHeadForm::Clip);
    const Bytes expected = {
        0xAA,                                           // what was there before
        0x52, 0x49, 0x46, 0x46, 0x29, 0x00, 0x00, 0x00, // "RIFF", 3 + 38 bytes, no pad
        0x57, 0x41, 0x56, 0x45,                         // "WAVE"
        0x66, 0x6d, 0x74, 0x20, 0x12, 0x00, 0x00, 0x00, // "fmt ", 18 bytes
        0x01, 0x00, 0x01, 0x00,                         // PCM, mono
        0x11, 0x2b, 0x00, 0x00, 0x11, 0x2b, 0x00, 0x00, // 11025 Hz, 11025 bytes/s
        0x01, 0x00, 0x08, 0x00, 0x00, 0x00,             // block align 1, 8 bits, no extra
        0x64, 0x61, 0x74, 0x61, 0x03, 0x00, 0x00, 0x00, // "data", 3 bytes
    };
    EXPECT_EQ(head, expected);
    EXPECT_EQ(head.size(), 1 + kWavClipHeadSize);
}

// The one head writer gives every clip the head the sound has always given
// it, so that a clip's bytes stay the same whichever writes the head.
TEST(WavClipHead, IsTheHeadOfEveryClipTheSoundBuilds) {
    for (const std::int32_t ms : {0, 1, 50, 250, 2500, 9075}) {
        const Bytes clip = BuildClip({2616, 3296, 3920, 2616}, ms, 60);
        ASSERT_GE(clip.size(), kWavClipHeadSize) << ms;
        std::vector<std::uint8_t> head;
        AppendWavHead(head, clip.size() - kWavClipHeadSize, WavHeadForm::Clip);
        EXPECT_EQ(head, Bytes(clip.begin(), clip.begin() + kWavClipHeadSize)) << ms << " ms";
    }
    EXPECT_EQ(kWavClipHeadSize, kWavClipHeadSize);
}

TEST(WavClipHead, SizesThatDoNotFitThirtyTwoBitsAreRefusedAndNothingIsWritten) {
    std::vector<std::uint8_t> head;
    AppendWavHead(head, 4294967257u, WavHeadForm::Clip); // the RIFF size is 2^32 - 1
    EXPECT_EQ(Bytes(head.begin() + 4, head.begin() + 8), (Bytes{0xff, 0xff, 0xff, 0xff}));
    head.clear();
    EXPECT_THROW(AppendWavHead(head, 4294967258u, WavHeadForm::Clip), std::length_error);
    EXPECT_TRUE(head.empty());
}

struct BuiltinCase {
    const char *name;
    Tenths c, a, h; // the middle octave's C, A and H
    const char *shownName;
};

void PrintTo(const BuiltinCase &c, std::ostream *os) {
    *os << c.name;
}

class BuiltinTuningTest : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinTuningTest, LoadsTheButtonsTuning) {
    const BuiltinCase &c = GetParam();
    const std::optional<NamedTuning> tuning = FindBuiltinTuning(c.name);
    ASSERT_TRUE(tuning);
    EXPECT_EQ(tuning->name, c.shownName);
    const std::optional<FreqTable> table = BuiltinTuningTable(c.name);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at(0), c.c);
    EXPECT_EQ(table->at(9), c.a);
    EXPECT_EQ(table->at(11), c.h);
    EXPECT_EQ(table->at(21), 2 * c.a) << "the octaves are derived";
    EXPECT_EQ(table->middleOctave(), tuning->middleOctave);
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, BuiltinTuningTest,
    ::testing::Values(
        BuiltinCase{"equal-440", 2616, 4400, 4939, "Ligesvævende stemning"},
        BuiltinCase{"equal-415", 2468, 4150, 4658, "Ligesvævende stemning"},
        BuiltinCase{"just-440", 2637, 4400, 4945, "Ren stemning"},
        BuiltinCase{"just-415", 2488, 4150, 4665, "Ren stemning"},
        BuiltinCase{"pythagorean-440", 2607, 4400, 4950, "Pytagoræisk stemning"},
        BuiltinCase{"pythagorean-415", 2459, 4150, 4669, "Pytagoræisk stemning"},
        BuiltinCase{"well-tempered-440", 2622, 4400, 4932, "\"Wohltemperiert\" stemning"},
        BuiltinCase{"well-tempered-415", 2473, 4150, 4651, "\"Wohltemperiert\" stemning"}),
    [](const ::testing::TestParamInfo<BuiltinCase> &p) {
        return testing::TestNameOf(p.param.name);
    });

TEST(TableFromMiddleOctave, SetsTheMiddleOctaveAndDerivesTheOthers) {
    const FreqTable table = FiveLimitScala();
    // C = 440 * 3/5 Hz, E = C * 5/4, A = 440 Hz, H = C * 15/8.
    EXPECT_EQ(table.at(0), 2640);
    EXPECT_EQ(table.at(4), 3300);
    EXPECT_EQ(table.at(9), 4400);
    EXPECT_EQ(table.at(11), 4950);
    EXPECT_EQ(table.at(12), 5280);
    EXPECT_EQ(table.at(-12), 1320);
    EXPECT_EQ(table.at(35), 19800);
    EXPECT_EQ(table.at(-24), 660);
}

TEST(BuiltinTuning, OtherNamesLoadNothing) {
    for (const char *name : {"", "equal", "Equal-440", "equal-442", "just-440 ", "meantone-440"}) {
        EXPECT_FALSE(FindBuiltinTuning(name).has_value()) << name;
        EXPECT_FALSE(BuiltinTuningTable(name).has_value()) << name;
    }
}

// The WAV files of every tuning by name, in every key, phrase and timbre,
// are what they were before the tunings carried exact pitches beside their
// tenths: one FNV-1a fingerprint per tuning and timbre over its 36 files,
// written by the program of that time (tests/data/renders/fingerprints.txt).
// "Blød" has rendered the same all along; "Fuld" as it has since its
// partials at the band limit were left out.
TEST(RenderPhrase, EveryTuningKeyPhraseAndTimbreRendersAsBefore) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                      "renders" / "fingerprints.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream words(line);
        std::string name, soft, full;
        words >> name >> soft >> full;
        expected[name] = {soft, full};
    }
    const std::vector<TuningListEntry> tunings = TuningList();
    ASSERT_EQ(expected.size(), tunings.size());
    const std::vector<std::string_view> keys = KeyNames();
    ASSERT_EQ(keys.size(), 12u);
    const PhraseSettings settings{60, 50};
    const std::vector<Phrase> phrases = {ScalePhrase(settings), TriadPhrase(settings),
                                         CadencePhrase(settings)};
    for (const TuningListEntry &entry : tunings) {
        const FreqTable table = TableFromMiddleOctave(FindNamedTuning(entry.name)->middleOctave);
        for (const Timbre timbre : {Timbre::Soft, Timbre::Full}) {
            std::uint64_t hash = 0xcbf29ce484222325u;
            for (const std::string_view key : keys)
                for (const Phrase &phrase : phrases)
                    for (const std::uint8_t byte :
                         WavFile(RenderPhrase(phrase, table, *KeyOffsetForName(key), timbre))) {
                        hash ^= byte;
                        hash *= 0x100000001b3u;
                    }
            char text[17] = {};
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
            const auto &[soft, full] = expected[entry.name];
            EXPECT_EQ(text, timbre == Timbre::Soft ? soft : full)
                << entry.name << (timbre == Timbre::Soft ? ", soft" : ", full");
        }
    }
}

} // namespace
} // namespace harmovik
