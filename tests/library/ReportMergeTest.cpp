/*
 * Checks the two rules for combining an earlier report with a fresh one. mergeWithEarlierReport is
 * run over a table of privacy, fingerprint and album artist combinations, and reanalyzedReport is
 * checked directly. Both sides are built from different titles, so the origin of the merged
 * details can be seen in the result.
 */
#include "library/ReportMerge.h"
#include "support/SampleReports.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

// A report whose details all name its title, so that a merge shows where each one came from.
TonwickReport titledReport(const QString& fingerprint, const QString& title) {
    // The fingerprint serves as the sample's seed: equal seeds stand for the same audio, and
    // "aaaa" against "bbbb" for different audio.
    TonwickReport report = test::makeReport({.seed = fingerprint,
                                             .title = title,
                                             .artist = title + QStringLiteral(" artist"),
                                             .album = title + QStringLiteral(" album"),
                                             .trackNumber = title.size(),
                                             .catalogNumbers = {title + QStringLiteral("-1")}});
    report.duration = title.size();
    return report;
}

// The first four flags describe the two reports and the rest the expected result. The table fills
// the fields by position, so a change of their order has to be made there too.
struct MergeCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    bool sameFingerprint;
    bool earlierPrivate;
    bool newPrivate;
    bool newHasAlbumArtist;
    // Expectations.
    bool earlierMetadata;
    bool isPrivate;
    const char* albumArtist; // "new", "earlier" or nullptr for none
    // Covers the public identifier as well: when true the merge keeps both values of the fresh
    // report, when false both are empty.
    bool awaitingKept;
};

class MergeRule : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRule, TakesOnlyWhatTheRuleAllows) {
    const MergeCase& c = GetParam();
    TonwickReport earlier = titledReport(QStringLiteral("aaaa"), QStringLiteral("Edited"));
    earlier.isPrivate = c.earlierPrivate;
    earlier.publicID = QStringLiteral("public-earlier");
    earlier.albumArtist = QStringLiteral("Earlier Album Artist");
    earlier.awaitingAutomaticPublication = true;
    earlier.metadata.year = 1999;

    TonwickReport fresh = titledReport(c.sameFingerprint ? QStringLiteral("aaaa") : QStringLiteral("bbbb"),
                                       QStringLiteral("Tagged"));
    // The two share an identity even when their audio differs, so only the fingerprint decides
    // whose metadata is kept.
    fresh.id = earlier.id;
    fresh.isPrivate = c.newPrivate;
    // A third possible outcome beside empty and the earlier value, so the checks can tell kept
    // from cleared.
    fresh.publicID = QStringLiteral("public-new");
    fresh.awaitingAutomaticPublication = false;
    if (c.newHasAlbumArtist)
        fresh.albumArtist = QStringLiteral("New Album Artist");

    const TonwickReport merged = mergeWithEarlierReport(fresh, earlier);

    EXPECT_EQ(merged.metadata, c.earlierMetadata ? earlier.metadata : fresh.metadata);
    EXPECT_EQ(merged.isPrivate, c.isPrivate);
    if (!c.albumArtist)
        EXPECT_FALSE(merged.albumArtist);
    else
        EXPECT_EQ(merged.albumArtist,
                  QString::fromLatin1(c.albumArtist) == "new" ? fresh.albumArtist : earlier.albumArtist);
    // The earlier public identifier and publication flag never come over.
    EXPECT_NE(merged.publicID, earlier.publicID);
    if (c.awaitingKept) {
        EXPECT_EQ(merged.publicID, fresh.publicID);
        EXPECT_EQ(merged.awaitingAutomaticPublication, fresh.awaitingAutomaticPublication);
    } else {
        EXPECT_FALSE(merged.publicID);
        EXPECT_FALSE(merged.awaitingAutomaticPublication);
    }
    EXPECT_EQ(merged.id, fresh.id);
    EXPECT_EQ(merged.measurement, fresh.measurement);
    EXPECT_EQ(merged.duration, fresh.duration);
    EXPECT_EQ(merged.originalFile, fresh.originalFile);
}

// Metadata comes from the earlier report exactly when the fingerprints match, and the result is
// private when either side is. Only an earlier private report meeting a fresh public one clears
// the publication fields and lends its album artist, and then only if the fresh one has none. When
// both are private nothing is lent: the album artist stays empty and the fresh identifier is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRule,
    ::testing::Values(
        MergeCase{"SameAudioKeepsEditedDetails", true, false, false, false, true, false, nullptr, true},
        MergeCase{"OtherAudioKeepsItsOwnDetails", false, false, false, false, false, false, nullptr, true},
        MergeCase{"OwnAlbumArtistStaysWhenPublic", true, false, false, true, true, false, "new", true},
        MergeCase{"PrivacySticksAndLendsAlbumArtist", true, true, false, false, true, true, "earlier", false},
        MergeCase{"PrivacySticksOwnAlbumArtistWins", false, true, false, true, false, true, "new", false},
        MergeCase{"NewPrivateStaysAsItIs", true, false, true, false, true, true, nullptr, true},
        MergeCase{"BothPrivateIsNotTheStickyCase", true, true, true, false, true, true, nullptr, true}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(ReanalyzedReport, KeepsIdentityAndDetailsTakesTheNewMeasurement) {
    TonwickReport earlier = titledReport(QStringLiteral("aaaa"), QStringLiteral("Edited"));
    earlier.source = PublishedInspection::Source::local;
    earlier.publicID = QStringLiteral("public");
    earlier.awaitingAutomaticPublication = true;
    earlier.albumArtist = QStringLiteral("Earlier Album Artist");
    TonwickReport fresh = titledReport(QStringLiteral("aaaa"), QStringLiteral("Tagged"));
    // A different identity shows that the result takes the earlier one.
    fresh.id = QStringLiteral("other-id");
    fresh.measurement.codec = QStringLiteral("new codec");
    fresh.albumArtist = QStringLiteral("New Album Artist");
    fresh.awaitingAutomaticPublication = false;

    const TonwickReport result = reanalyzedReport(earlier, fresh);
    EXPECT_EQ(result.id, earlier.id);
    EXPECT_EQ(result.source, earlier.source);
    EXPECT_EQ(result.metadata, earlier.metadata);
    EXPECT_EQ(result.measurement, fresh.measurement);
    EXPECT_EQ(result.duration, fresh.duration);
    EXPECT_EQ(result.originalFile, fresh.originalFile);
    // Unlike in the merge, the earlier album artist wins here although the fresh report has its
    // own.
    EXPECT_EQ(result.albumArtist, earlier.albumArtist);
    EXPECT_FALSE(result.isPrivate);
    EXPECT_FALSE(result.publicID);
    EXPECT_FALSE(result.awaitingAutomaticPublication);

    // The fresh album artist is used only when the earlier report has none.
    earlier.albumArtist.reset();
    EXPECT_EQ(reanalyzedReport(earlier, fresh).albumArtist, fresh.albumArtist);
}

TEST(ReanalyzedReport, IsPrivateWhenEitherIs) {
    const TonwickReport base = titledReport(QStringLiteral("aaaa"), QStringLiteral("Track"));
    // All four combinations are tried on otherwise equal reports, so privacy on either side is
    // enough and reanalysis can't remove it.
    for (const auto& [earlierPrivate, freshPrivate] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        TonwickReport earlier = base;
        TonwickReport fresh = base;
        earlier.isPrivate = earlierPrivate;
        fresh.isPrivate = freshPrivate;
        EXPECT_EQ(reanalyzedReport(earlier, fresh).isPrivate, earlierPrivate || freshPrivate);
    }
}

} // namespace
} // namespace tonwick
