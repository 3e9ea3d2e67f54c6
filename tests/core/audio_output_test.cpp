// The life of a cancel, which every output shares: it ends the phrase (or
// lone clip) it was made in and nothing after it. The recording output only
// keeps clips; all it knows of cancels comes from the shared interface, as
// with the Windows output.

#include "core/audio_output.h"
#include "support/recording_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harmovik {
namespace {

using testing::RecordingOutput;

// A script of calls on an output, one letter each:
//   B beginPhrase   E endPhrase   P play a clip   C cancel
//   X play a clip during which the window cancels
struct CancelCase {
    const char *name;
    const char *script;
    std::vector<int> heard; // the numbers of the clips (P or X, from 1) that played
};

void PrintTo(const CancelCase &c, std::ostream *os) {
    *os << c.name << " (" << c.script << ")";
}

class CancelLifeTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelLifeTest, ACancelEndsItsOwnPhraseAndNoOther) {
    const CancelCase &c = GetParam();
    RecordingOutput output;
    bool cancelInThisClip = false;
    output.onClip = [&](int) {
        if (cancelInThisClip)
            output.cancel();
    };
    const std::vector<std::uint8_t> clip = {1, 2, 3};
    std::vector<int> heard;
    int clips = 0;
    for (const char *step = c.script; *step != '\0'; ++step) {
        switch (*step) {
        case 'B':
            output.beginPhrase();
            break;
        case 'E':
            output.endPhrase();
            break;
        case 'C':
            output.cancel();
            break;
        case 'P':
        case 'X': {
            cancelInThisClip = *step == 'X';
            const std::size_t before = output.clips.size();
            output.play(clip);
            ++clips;
            if (output.clips.size() > before)
                heard.push_back(clips);
            cancelInThisClip = false;
            break;
        }
        default:
            break;
        }
    }
    EXPECT_EQ(heard, c.heard);
    EXPECT_FALSE(output.cancelled()) << "a cancel outlived its phrase";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CancelLifeTest,
    ::testing::Values(CancelCase{"PhraseCancelledThenNextPhrase", "BPXPE BPPE", {1, 2, 4, 5}},
                      CancelCase{"LoneClipCancelledThenLoneClips", "XPP", {1, 2, 3}},
                      CancelCase{"LoneClipCancelledThenPhrase", "X BPE", {1, 2}},
                      CancelCase{"CancelWithNothingPlayingLeavesTheNextPhrase", "C BPPE", {1, 2}},
                      CancelCase{"CancelWithNothingPlayingLeavesTheNextLoneClip", "CP", {1}},
                      CancelCase{"CancelBeforeTheFirstClipSilencesThePhrase", "BCPPE P", {3}},
                      // A phrase begun within a phrase joins it: its end is not the end.
                      CancelCase{"CancelInAJoinedPhraseHoldsToTheOuterEnd", "BBXEPE BPE", {1, 3}},
                      CancelCase{"AnEndWithoutABeginningChangesNothing", "E BXPE EP", {1, 3}}),
    [](const ::testing::TestParamInfo<CancelCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
} // namespace harmovik
