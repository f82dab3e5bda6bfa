#include "cd/TrackFileName.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(TrackFileName, NumberAndTitleFromTheName) {
    struct Case {
        const char* name;
        std::optional<TrackFileName> expected;
    };
    const Case cases[] = {
        {"1 Audio Track.aiff", TrackFileName{1, "Track 1"}},
        {"02 Intro.AIFF", TrackFileName{2, "Intro"}},
        {"03 AUDIO TRACK .aif", TrackFileName{3, "Track 3"}},
        {"7.aifc", TrackFileName{7, "Track 7"}},
        {"12 A.b.aiff", TrackFileName{12, "A.b"}},
        {"9223372036854775807 Max.aiff", TrackFileName{9223372036854775807, "Max"}},
        // Tabs and other space separators are trimmed, line breaks are not.
        {"4\t Song\u3000\u00A0.aiff", TrackFileName{4, "Song"}},
        {"5 Line\n.aiff", TrackFileName{5, "Line\n"}},
        {"6 \n.aiff", TrackFileName{6, "\n"}},
        {"Bonus.aiff", std::nullopt},
        {"04 Song.wav", std::nullopt},
        {"05 Song.aiff.txt", std::nullopt},
        {"08 Song", std::nullopt},
        {" 1 Song.aiff", std::nullopt},
        // Numeric characters other than ASCII digits take part in the run, so the run is no number.
        {"\u0663 Arabic-Indic.aiff", std::nullopt},
        {"1\u0663 Mixed.aiff", std::nullopt},
        {"1\u00BD Half.aiff", std::nullopt},
        {"\U0001D7D9 Mathematical.aiff", std::nullopt},
        // A combining mark joins the digit into one character that is no ASCII number.
        {"1\u0301 Accent.aiff", std::nullopt},
        {"9223372036854775808 Overflow.aiff", std::nullopt},
        {"99999999999999999999 Overflow.aiff", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTrackFileName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

} // namespace
} // namespace tonwick
