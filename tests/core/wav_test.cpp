// Reading recordings: every encoding a WAV file may hold its samples in,
// the channels mixed into one, and the files that are refused with the one
// line that says why.
#include "core/wav.h"
#include "support/case_names.h"
#include "support/wav_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using testing::WavEncoding;
using testing::WavLayout;

// GoogleTest's messages name a case rather than show its bytes.
template <typename Case>
requires requires(const Case &c) {
    c.name;
}
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the same
// namespace as the case structs. The constraint limits it to types with a name member, leaving
// other parameter types to GoogleTest's own printer.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Values every encoding holds exactly: multiples of 1/64 are exact in 8 bits
// and beyond, and full scale at the negative end.
const std::vector<double> kExact = {0.0, 0.5, -0.5, 0.25, -1.0, 0.984375, -0.015625};

struct EncodingCase {
    std::string name;
    WavLayout layout;
};

class ReadsEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Encodes kExact in the case's layout and expects the same values back. A layout with several
// channels still has to give one sample a frame, and the mean over its channels has to be the
// value itself. EXPECT_EQ can compare float with double without tolerance because multiples of
// 1/64 in this range are exact in both.
TEST_P(ReadsEncoding, SamplesAtFullScaleOne) {
    const WavLayout &layout = GetParam().layout;
    const WavRecording recording = ReadWavRecording(testing::EncodeMonoWav(layout, kExact));
    EXPECT_EQ(recording.sampleRate, layout.rate);
    EXPECT_EQ(recording.channels, layout.channels);
    // Stops the test on a wrong count, since the loop below indexes samples by the positions of
    // kExact.
    ASSERT_EQ(recording.samples.size(), kExact.size());
    for (std::size_t i = 0; i < kExact.size(); ++i)
        EXPECT_EQ(recording.samples[i], kExact[i]) << i;
}

// The 8000 Hz and 192000 Hz layouts sit on the two ends of the accepted range; the refusal cases
// below step one hertz outside each.
INSTANTIATE_TEST_SUITE_P(
    Wav, ReadsEncoding,
    ::testing::Values(EncodingCase{"pcm8", {WavEncoding::Pcm8, 8000, 1, false}},
                      EncodingCase{"pcm16", {WavEncoding::Pcm16, 44100, 1, false}},
                      EncodingCase{"pcm24", {WavEncoding::Pcm24, 48000, 1, false}},
                      EncodingCase{"pcm32", {WavEncoding::Pcm32, 96000, 1, false}},
                      EncodingCase{"float32", {WavEncoding::Float32, 192000, 1, false}},
                      EncodingCase{"extensible_pcm24_stereo", {WavEncoding::Pcm24, 48000, 2, true}},
                      EncodingCase{"extensible_float_6_channels",
                                   {WavEncoding::Float32, 48000, 6, true}},
                      EncodingCase{"pcm16_stereo", {WavEncoding::Pcm16, 22050, 2, false}}),
    testing::CaseName<EncodingCase>);

// Each inner list is one frame of three channels: (0.5 - 0.5 + 0.25) / 3 for the first and (-1 - 1
// - 0.25) / 3 = -0.75 for the second.
TEST(WavRecording, ChannelsAreMixedByTheirMean) {
    const WavLayout layout{WavEncoding::Pcm16, 48000, 3, false};
    const WavRecording recording =
        ReadWavRecording(testing::EncodeWav(layout, {{0.5, -0.5, 0.25}, {-1.0, -1.0, -0.25}}));
    ASSERT_EQ(recording.samples.size(), 2u);
    // A third has no exact binary form, so these two comparisons allow a few units of rounding.
    EXPECT_FLOAT_EQ(recording.samples[0], 0.25f / 3.0f);
    EXPECT_FLOAT_EQ(recording.samples[1], -2.25f / 3.0f);
}

TEST(WavRecording, EightBitSamplesAreUnsigned) {
    // 0 is the most negative value, 128 silence, 255 one step under full scale.
    const WavLayout layout{WavEncoding::Pcm8, 8000, 1, false};
    std::vector<std::uint8_t> format = testing::FormatBody(layout);
    // The data bytes are given raw, so the expected values don't depend on how the encoder scales
    // 8-bit samples: (0 - 128) / 128 = -1 and (255 - 128) / 128 = 127/128.
    const WavRecording recording = ReadWavRecording(testing::WavBytes(format, {0, 128, 255}));
    ASSERT_EQ(recording.samples.size(), 3u);
    EXPECT_EQ(recording.samples[0], -1.0f);
    EXPECT_EQ(recording.samples[1], 0.0f);
    EXPECT_EQ(recording.samples[2], 127.0f / 128.0f);
}

TEST(WavRecording, ALastFrameCutShortIsLeftOut) {
    const WavLayout layout{WavEncoding::Pcm16, 48000, 2, false};
    // A stereo 16-bit frame takes 4 bytes, so these 6 hold one frame and a lone left sample. Each
    // pair is 0x4000 in little-endian order, 16384 / 32768 = 0.5. The leftover sample has the same
    // value, so it is the count of samples that shows it was dropped.
    const std::vector<std::uint8_t> data = {0x00, 0x40, 0x00, 0x40, 0x00, 0x40}; // 1.5 frames
    const WavRecording recording =
        ReadWavRecording(testing::WavBytes(testing::FormatBody(layout), data));
    ASSERT_EQ(recording.samples.size(), 1u);
    EXPECT_EQ(recording.samples[0], 0.5f);
}

TEST(WavRecording, ChunksBeforeTheFormatAndBetweenAreSkipped) {
    const WavLayout layout{WavEncoding::Pcm16, 48000, 1, false};
    const std::vector<std::uint8_t> plain = testing::EncodeMonoWav(layout, {0.5});
    // "RIFF" size "WAVE", then a LIST chunk of odd length with its pad byte.
    std::vector<std::uint8_t> file(plain.begin(), plain.begin() + 12);
    // The explicit length 12 keeps the zero bytes, at the first of which the string would
    // otherwise end. The literal is split because a hex escape takes in every hex digit after it,
    // and a, b and c are hex digits. The chunk is 4 bytes of id, 4 of size, 3 of content and 1 of
    // padding; a reader that ignored the padding would look for the next chunk one byte early.
    for (const char c : std::string("LIST\x03\x00\x00\x00"
                                    "abc\x00",
                                    12))
        file.push_back(static_cast<std::uint8_t>(c));
    file.insert(file.end(), plain.begin() + 12, plain.end());
    const WavRecording recording = ReadWavRecording(file);
    ASSERT_EQ(recording.samples.size(), 1u);
    EXPECT_EQ(recording.samples[0], 0.5f);
}

// --- Refused files ----------------------------------------------------------

struct RefusalCase {
    std::string name;
    std::vector<std::uint8_t> file;
    std::string message;
};

// Builds a file whose format chunk is the layout's own after change has edited it in place,
// followed by eight zero bytes of samples. As change is a plain function pointer, only lambdas
// without captures can be passed.
std::vector<std::uint8_t> WithFormat(const WavLayout &layout,
                                     void (*change)(std::vector<std::uint8_t> &)) {
    std::vector<std::uint8_t> format = testing::FormatBody(layout);
    change(format);
    return testing::WavBytes(format, {0, 0, 0, 0, 0, 0, 0, 0});
}

// Writes the low byte first, as RIFF stores numbers: 0xFFFE becomes FE FF. The bytes at and at + 1
// must already exist, since nothing here grows the vector.
void SetLe16(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The low half goes first, so 192001, which is 0x0002EE01, becomes 01 EE 02 00.
void SetLe32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
    SetLe16(bytes, at, static_cast<std::uint16_t>(value));
    SetLe16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Most cases start from a well-formed layout and spoil one thing, so that the expected message can
// have only one cause. Offsets into the format body are 0 for the format tag, 2 for the channels,
// 4 for the rate, 12 for the block size, 14 for the bits a sample and 24 for the sub-format.
std::vector<RefusalCase> RefusalCases() {
    const WavLayout pcm16{WavEncoding::Pcm16, 48000, 1, false};
    const WavLayout extensible{WavEncoding::Pcm16, 48000, 1, true};
    const WavLayout float32{WavEncoding::Float32, 48000, 1, false};
    std::vector<RefusalCase> cases;
    cases.push_back({"adpcm", WithFormat(pcm16, [](auto &f) { SetLe16(f, 0, 2); }),
                     "WAV format 0x0002 is not read (PCM, 32-bit float or extensible only)"});
    cases.push_back({"a_law", WithFormat(pcm16, [](auto &f) { SetLe16(f, 0, 6); }),
                     "WAV format 0x0006 is not read (PCM, 32-bit float or extensible only)"});
    cases.push_back({"pcm12", WithFormat(pcm16, [](auto &f) { SetLe16(f, 14, 12); }),
                     "12-bit PCM is not read (8, 16, 24 or 32 only)"});
    cases.push_back({"float64",
                     WithFormat(float32,
                                [](auto &f) {
                                    // The block grows to 8 bytes along with the width, so that it
                                    // does hold a 64-bit sample and only the width is left to
                                    // refuse.
                                    SetLe16(f, 12, 8);
                                    SetLe16(f, 14, 64);
                                }),
                     "64-bit float is not read (32-bit only)"});
    cases.push_back({"rate_under_8000", WithFormat(pcm16, [](auto &f) { SetLe32(f, 4, 7999); }),
                     "a rate of 7999 Hz is outside 8000 to 192000 Hz"});
    cases.push_back({"rate_over_192000", WithFormat(pcm16, [](auto &f) { SetLe32(f, 4, 192001); }),
                     "a rate of 192001 Hz is outside 8000 to 192000 Hz"});
    cases.push_back({"no_channels", WithFormat(pcm16, [](auto &f) { SetLe16(f, 2, 0); }),
                     "the format has no channels"});
    cases.push_back({"block_too_short", WithFormat(pcm16, [](auto &f) { SetLe16(f, 12, 1); }),
                     "a block of 1 bytes does not hold 1 samples of 16 bits"});
    cases.push_back({"extensible_of_another_format",
                     WithFormat(extensible, [](auto &f) { SetLe16(f, 24, 0x55); }),
                     "extensible WAV of sub-format 0x0055 is not read (PCM or 32-bit float only)"});
    // Byte 39 is the last of the 16-byte sub-format GUID that starts at 24. Its first two bytes
    // still say PCM, so the message names 0x0001 although the rest of the GUID is what differs.
    cases.push_back({"extensible_of_another_guid",
                     WithFormat(extensible, [](auto &f) { f[39] = 0x72; }),
                     "extensible WAV of sub-format 0x0001 is not read (PCM or 32-bit float only)"});
    cases.push_back({"extensible_too_short",
                     WithFormat(pcm16, [](auto &f) { SetLe16(f, 0, 0xFFFE); }),
                     "an extensible format chunk of 16 bytes is too short"});
    // Cutting at 14 bytes removes the bits-a-sample field, which takes bytes 14 and 15.
    cases.push_back({"format_too_short", WithFormat(pcm16, [](auto &f) { f.resize(14); }),
                     "a format chunk of 14 bytes is too short"});
    {
        std::vector<std::uint8_t> file = testing::EncodeMonoWav(pcm16, {0.0, 0.0});
        // The RIFF head takes 12 bytes, the format chunk 8 + 16, and the data chunk's id 4, which
        // puts its size at 40. Only 4 bytes of samples follow it.
        SetLe32(file, 40, 1000); // the data chunk's size
        cases.push_back({"data_past_the_end", file, "a chunk runs past the end of the file"});
    }
    {
        std::vector<std::uint8_t> file = testing::EncodeMonoWav(pcm16, {0.0});
        // A chunk with an unknown id is skipped, so the reader comes to the samples without having
        // met a format.
        std::copy_n("junk", 4, file.begin() + 12); // the format chunk renamed
        cases.push_back({"no_format", file, "no format chunk before the samples"});
    }
    {
        std::vector<std::uint8_t> file = testing::EncodeMonoWav(pcm16, {0.0});
        std::copy_n("junk", 4, file.begin() + 36); // the data chunk renamed
        cases.push_back({"no_data", file, "no data chunk"});
    }
    {
        std::vector<std::uint8_t> file = testing::EncodeMonoWav(pcm16, {0.0});
        std::copy_n("RIFX", 4, file.begin()); // big-endian RIFF
        cases.push_back({"big_endian", file, "not a WAV file (no RIFF/WAVE head)"});
    }
    cases.push_back({"empty", {}, "not a WAV file (no RIFF/WAVE head)"});
    // The first sample is finite, so the check has to reach past it.
    cases.push_back({"nan", testing::EncodeMonoWav(float32, {0.0, std::nan("")}),
                     "a float sample is not a finite number"});
    cases.push_back({"infinity",
                     testing::EncodeMonoWav(float32, {std::numeric_limits<double>::infinity()}),
                     "a float sample is not a finite number"});
    return cases;
}

class RefusesRecording : public ::testing::TestWithParam<RefusalCase> {};

// Catches the exception by hand to compare its whole message. FAIL reports a file that was read
// after all, and an exception of another type leaves the test body, which GoogleTest counts as a
// failure too.
TEST_P(RefusesRecording, WithOneLineSayingWhy) {
    try {
        ReadWavRecording(GetParam().file);
        FAIL() << "read";
    } catch (const WavFormatError &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// GoogleTest wants the test names of a suite to be unique and made of letters, digits and
// underscores, so a new case's name should keep to that.
INSTANTIATE_TEST_SUITE_P(Wav, RefusesRecording, ::testing::ValuesIn(RefusalCases()),
                         testing::CaseName<RefusalCase>);

} // namespace
} // namespace harmovik
