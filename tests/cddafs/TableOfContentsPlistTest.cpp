#include "cddafs/TableOfContentsPlist.h"

#include "cd/MusicBrainzDiscID.h"
#include "cd/TableOfContentsDecoder.h"
#include "cd/TrackDurations.h"

#include <gtest/gtest.h>

namespace tonwick::cddafs {
namespace {

using Table = InspectorDiscSource::TableOfContents;

Table decode(const std::string& plist) {
    return decodeTableOfContents(QByteArrayView(plist.data(), static_cast<qsizetype>(plist.size())));
}

// An enhanced CD: two audio tracks, then a data session whose lead-in and pre-gap follow the audio session.
TEST(TableOfContentsPlist, AnEnhancedCDHasAnAudioAndADataSession) {
    const DiscLayout layout{
        {{1, 150, false, true}, {2, 10000, false, false}, {3, 40000, true, false}}, 45000, 40000};

    const std::string plist = tableOfContentsPlist(sessionsOf(layout));

    EXPECT_TRUE(plist.starts_with("<?xml"));
    const Table table = decode(plist);
    const Table expected{{Table::Session{28600, {{1, 150, false, true}, {2, 10000, false, false}}},
                          Table::Session{45000, {{3, 40000, true, false}}}}};
    EXPECT_EQ(table, expected);
    const std::map<std::int64_t, double> durations{{1, 9850 / 75.0}, {2, 18600 / 75.0}};
    EXPECT_EQ(trackDurations(table), durations);
    // The disc id takes the audio session's lead-out, as for the same disc without its data session.
    const Table audioOnly{{Table::Session{28600, {{1, 150, false, true}, {2, 10000, false, false}}}}};
    EXPECT_EQ(musicBrainzDiscID(table), musicBrainzDiscID(audioOnly));
    EXPECT_TRUE(musicBrainzDiscID(table).has_value());
}

} // namespace
} // namespace tonwick::cddafs
