/*
 * Checks the MusicBrainz disc id computed from a table of contents. The first test compares ids
 * with fixed values, the second lists tables that must give none, and the third tries the highest
 * values that are still accepted. The tables are built directly as sessions with a lead-out and
 * entries, so no disc or property list is involved.
 */
#include "cd/MusicBrainzDiscID.h"

#include "TableOfContentsEntries.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using Table = InspectorDiscSource::TableOfContents;
using Session = Table::Session;

using test::audio;
using test::data;

TEST(MusicBrainzDiscID, MatchesIndependentlyComputedIDs) {
    struct Case {
        const char* name;
        Table table;
        const char* expected;
    };
    // Entry order has no influence, and neither has a later session: both variants of the
    // two-track table give its id. A data track in front does not prevent an id as long as the
    // session also has audio.
    const Case cases[] = {
        {"two tracks", {{Session{20000, {audio(1, 150), audio(2, 10000)}}}}, "5IX6Hv1W1vteCc990WRNq8X21vQ-"},
        {"short tracks", {{Session{451, {audio(1, 150), audio(2, 300)}}}}, "PLu.o_k2.vte1ey2hSg5i6ugYNs-"},
        {"first track data",
         {{Session{30000, {data(1, 150), audio(2, 10000), audio(3, 20000)}}}},
         "V9hjkNrITq511P4SEwWwg7XYdyM-"},
        {"entries out of order",
         {{Session{20000, {audio(2, 10000), audio(1, 150)}}}},
         "5IX6Hv1W1vteCc990WRNq8X21vQ-"},
        {"a later session is ignored",
         {{Session{20000, {audio(1, 150), audio(2, 10000)}},
           Session{90000, {data(3, 31400), audio(4, 50000)}}}},
         "5IX6Hv1W1vteCc990WRNq8X21vQ-"},
    };
    // A SHA-1 of 20 bytes takes 28 characters in base64, the last being padding, which MusicBrainz
    // writes as a hyphen.
    const QRegularExpression format(QStringLiteral("^[A-Za-z0-9._-]{27}-$"));
    for (const Case& c : cases) {
        const std::optional<QString> id = musicBrainzDiscID(c.table);
        // Has to be fatal, because the next line dereferences the id.
        ASSERT_TRUE(id) << c.name;
        EXPECT_EQ(*id, QString::fromLatin1(c.expected)) << c.name;
        EXPECT_TRUE(format.match(*id).hasMatch()) << c.name;
    }
}

TEST(MusicBrainzDiscID, NoIDForTablesThatDontQualify) {
    struct Case {
        const char* name;
        Table table;
    };
    // Only the first session counts, so audio in a later one does not help. Track numbers must be
    // consecutive and within 1 to 99: the pairs 0, 1 and 99, 100 have no gap and fail for their
    // range. Starts must not be negative and must lie before the lead-out; equal to it is already
    // too far.
    const Case cases[] = {
        {"no session", {}},
        {"no audio track", {{Session{20000, {data(1, 150)}}}}},
        {"audio only in a later session",
         {{Session{20000, {data(1, 150)}}, Session{40000, {audio(2, 30000)}}}}},
        {"a gap", {{Session{30000, {audio(1, 150), audio(2, 10000), audio(4, 20000)}}}}},
        {"a number twice", {{Session{30000, {audio(1, 150), audio(2, 10000), audio(2, 20000)}}}}},
        {"track 0", {{Session{20000, {audio(0, 150), audio(1, 10000)}}}}},
        {"track 100", {{Session{20000, {audio(99, 150), audio(100, 10000)}}}}},
        {"lead-out 0", {{Session{0, {audio(1, 0)}}}}},
        {"lead-out above 32 bits", {{Session{4294967296, {audio(1, 150)}}}}},
        {"negative start", {{Session{20000, {audio(1, -1)}}}}},
        {"start at the lead-out", {{Session{20000, {audio(1, 150), audio(2, 20000)}}}}},
        {"start beyond the lead-out", {{Session{20000, {audio(1, 150), audio(2, 25000)}}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(musicBrainzDiscID(c.table), std::nullopt) << c.name;
}

TEST(MusicBrainzDiscID, TheLargestLeadoutStillHasAnID) {
    // The lead-out is 2^32 - 1, one below the value refused above, and the track starts one sector
    // before it. The only track is number 99, so the numbering need not begin at 1.
    const Table table{{Session{4294967295, {audio(99, 4294967294)}}}};
    EXPECT_TRUE(musicBrainzDiscID(table));
}

} // namespace
} // namespace tonwick
