#include "cddafs/DiscLayout.h"

#include <gtest/gtest.h>

namespace tonwick::cddafs {
namespace {

struct LayoutCase {
    const char* name;
    DiscLayout layout;
    std::vector<DiscSession> sessions;
    std::vector<AudioTrackSpan> spans;
};

void PrintTo(const LayoutCase& tested, std::ostream* out) {
    *out << tested.name;
}

const DiscTrack audio1{1, 150, false, false};
const DiscTrack audio2{2, 10000, false, true};
const DiscTrack data3{3, 40000, true, false};

const LayoutCase layoutCases[] = {
    {"AudioOnly",
     {{audio1, audio2}, 20000, std::nullopt},
     {{20000, {audio1, audio2}}},
     {{1, 0, 9850}, {2, 9850, 10000}}},
    // An image knows no sessions: a data track after the audio ends the audio track before it.
    {"DataTrackInTheOnlySession",
     {{audio1, audio2, data3}, 45000, std::nullopt},
     {{45000, {audio1, audio2, data3}}},
     {{1, 0, 9850}, {2, 9850, 30000}}},
    // A single-session drive reports its first track as the last session's start.
    {"SingleSessionDrive",
     {{audio1, audio2}, 20000, 150},
     {{20000, {audio1, audio2}}},
     {{1, 0, 9850}, {2, 9850, 10000}}},
    {"EnhancedCD",
     {{audio1, audio2, data3}, 45000, 40000},
     {{40000 - 11400, {audio1, audio2}}, {45000, {data3}}},
     {{1, 0, 9850}, {2, 9850, 28600 - 10000}}},
    {"DataTrackFirst",
     {{{1, 150, true, false}, {2, 5000, false, false}}, 9000, std::nullopt},
     {{9000, {{1, 150, true, false}, {2, 5000, false, false}}}},
     {{2, 4850, 4000}}},
    // Tracks that end where they start (or before) have no sectors to serve.
    {"EmptyTrack",
     {{audio1, {2, 150, false, false}}, 900, std::nullopt},
     {{900, {audio1, {2, 150, false, false}}}},
     {{2, 0, 750}}},
    // An image shorter than its cue sheet says: spans end at the lead-out, and a track past it has none.
    {"TracksPastTheLeadout",
     {{audio1, {2, 1000, false, false}}, 800, std::nullopt},
     {{800, {audio1, {2, 1000, false, false}}}},
     {{1, 0, 650}}},
};

class DiscLayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(DiscLayoutTable, SessionsAndAudioSpans) {
    const LayoutCase& tested = GetParam();
    const std::vector<DiscSession> sessions = sessionsOf(tested.layout);
    EXPECT_EQ(sessions, tested.sessions);
    EXPECT_EQ(audioTrackSpans(sessions), tested.spans);
}

INSTANTIATE_TEST_SUITE_P(Discs, DiscLayoutTable, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(DiscLayoutProblem, TrackStartsMustAscend) {
    EXPECT_EQ(layoutProblem({{audio1, audio2, data3}, 45000, std::nullopt}), std::nullopt);
    EXPECT_EQ(layoutProblem({{audio1, {2, 150, false, false}}, 900, std::nullopt}),
              "starts track 2 at block 150, not after track 1");
    EXPECT_EQ(
        layoutProblem({{audio1, {2, 9000, false, false}, {3, 4000, false, false}}, 20000, std::nullopt}),
        "starts track 3 at block 4000, not after track 2");
}

} // namespace
} // namespace tonwick::cddafs
