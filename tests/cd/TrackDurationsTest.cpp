/*
 * Compares trackDurations with hand-made tables. The result maps an audio track's number to its
 * length in seconds, at 75 blocks per second, measured to the start that follows in its session or
 * to the session's lead-out.
 */
#include "cd/TrackDurations.h"

#include "TableOfContentsEntries.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using Table = InspectorDiscSource::TableOfContents;
using Session = Table::Session;

using test::audio;
using test::data;

TEST(TrackDurations, SpansBetweenStartBlocks) {
    struct Case {
        const char* name;
        Table table;
        // Tracks without a duration must be absent, not present with zero, because the whole maps
        // are compared.
        std::map<std::int64_t, double> expected;
    };
    // With starts 150 and 10000 and lead-out 20000, track 1 spans 9850 blocks and track 2 spans
    // 10000. A data track can end the track before it but gets no entry itself.
    const Case cases[] = {
        {"one session",
         {{Session{20000, {audio(1, 150), audio(2, 10000)}}}},
         {{1, 9850 / 75.0}, {2, 10000 / 75.0}}},
        {"entries out of order",
         {{Session{30000, {audio(3, 20000), audio(1, 150), audio(2, 10000)}}}},
         {{1, 9850 / 75.0}, {2, 10000 / 75.0}, {3, 10000 / 75.0}}},
        {"a data track ends the audio track before it",
         {{Session{40000, {audio(1, 150), audio(2, 10000), data(3, 25000)}}}},
         {{1, 9850 / 75.0}, {2, 15000 / 75.0}}},
        {"a first data track bounds nothing",
         {{Session{30000, {data(1, 150), audio(2, 10000)}}}},
         {{2, 20000 / 75.0}}},
        {"two sessions: the audio ends at its own lead-out",
         {{Session{20000, {audio(1, 150), audio(2, 10000)}}, Session{50000, {data(3, 31400)}}}},
         {{1, 9850 / 75.0}, {2, 10000 / 75.0}}},
        {"a later session's number replaces the earlier",
         {{Session{20000, {audio(1, 150)}}, Session{40000, {audio(1, 30000)}}}},
         {{1, 10000 / 75.0}}},
        {"a start not below the next start has no duration",
         {{Session{30000, {audio(1, 150), audio(2, 10000), audio(3, 10000)}}}},
         {{1, 9850 / 75.0}, {3, 20000 / 75.0}}},
        {"numbers outside 1 to 99, a negative start, a start at the lead-out",
         {{Session{20000, {audio(0, 150), audio(100, 1000), audio(5, -75), audio(6, 20000)}}}},
         {}},
        {"no session", {}, {}},
    };
    // The doubles are compared exactly, hence expectations written as divisions by 75.0.
    for (const Case& c : cases)
        EXPECT_EQ(trackDurations(c.table), c.expected) << c.name;
}

} // namespace
} // namespace tonwick
