/*
 * Checks how a track's analysis, its disc and an optional edition are combined into one report,
 * and how an edition's dates become a year. Three builders supply fixed input in which the same
 * detail differs between analysis, disc and edition, so an expected value shows which of them it
 * came from. The report tests pass these through makeDiscReport, leaving out or trimming the
 * edition, while the year test calls editionYear alone. The disc's single track has number 3 but
 * index 0, so confusing number and position would show.
 */
#include "library/DiscReport.h"

#include "support/QtPrinters.h"
#include "support/SampleReports.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

InspectorDiscSource sampleDisc() {
    InspectorDiscSource disc;
    disc.volume = QUrl::fromLocalFile("/run/user/0/Tonwick/Discs/Blue Album/");
    disc.digest = QCryptographicHash::hash("table of contents", QCryptographicHash::Sha256);
    disc.title = QStringLiteral("Blue Album");
    disc.tracks = {{QUrl::fromLocalFile("/run/user/0/Tonwick/Discs/Blue Album/3 Audio Track.aiff"),
                    QStringLiteral("Track 3"), 3, 200.0}};
    disc.allAudioTracksAvailable = true;
    return disc;
}

AudioCDMetadata sampleEdition() {
    AudioCDMetadata edition;
    edition.title = QStringLiteral("Blue (Deluxe)");
    edition.artist = QStringLiteral("The Band");
    // Number 3 occurs twice so that a test can tell which entry wins. Looking up by position
    // instead, at index 3 - 1 = 2, would find "Third again" rather than "Third".
    edition.tracks = {{1, "Opening", "The Band"}, {3, "Third", "Guest"}, {3, "Third again", "Other"}};
    edition.editionDate = QStringLiteral("2004-06-01");
    edition.firstReleaseDate = QStringLiteral("1999");
    edition.catalogNumbers = {"CAT-1", "CAT-2"};
    edition.discNumber = 2;
    return edition;
}

AudioAuthenticity::FileAnalysis sampleAnalysis() {
    AudioAuthenticity::FileAnalysis analysis;
    analysis.report = test::completeMeasurement(test::seedDigest("copy"));
    // The tags disagree with the disc's title and appear in no expected report, so they must not
    // leak in. The duration of 199.96 s does win over the disc's 200 s.
    analysis.tags = {{"title", "Tagged title"}, {"album_artist", "Tagged artist"}};
    analysis.duration = 199.96;
    return analysis;
}

TEST(DiscReport, WithoutAnEditionTheDiscGivesTheDetails) {
    const InspectorDiscSource disc = sampleDisc();
    const TonwickReport report = makeDiscReport(sampleAnalysis(), disc, disc.tracks[0], std::nullopt);

    EXPECT_EQ(report.id, QString::fromLatin1(disc.digest.toBase64()) + ":3");
    // A SHA-256 digest has 32 bytes, which Base64 writes as 44 characters including padding. That
    // alphabet has no colon, so the first one, at index 44, is the separator.
    EXPECT_EQ(report.id.indexOf(':'), 44);
    EXPECT_EQ(report.source, PublishedInspection::Source::cd);
    EXPECT_EQ(report.measurement, sampleAnalysis().report);
    EXPECT_EQ(report.duration, 199.96);
    EXPECT_EQ(report.metadata,
              (PublishedInspection::Metadata{"Track 3", "", "Blue Album", 3, 1, std::nullopt, {}}));
    EXPECT_EQ(report.originalFile, std::nullopt);
    EXPECT_FALSE(report.isPrivate);
    EXPECT_EQ(report.publicID, std::nullopt);
    EXPECT_EQ(report.albumArtist, std::nullopt);
    EXPECT_EQ(report.awaitingAutomaticPublication, std::nullopt);
}

TEST(DiscReport, TheEditionsFirstTrackAtTheNumberGivesTheDetails) {
    const InspectorDiscSource disc = sampleDisc();
    const TonwickReport report = makeDiscReport(sampleAnalysis(), disc, disc.tracks[0], sampleEdition());

    // The artist is the track entry's own, "Guest", while the album artist below comes from the
    // edition as a whole.
    EXPECT_EQ(report.metadata, (PublishedInspection::Metadata{
                                   "Third", "Guest", "Blue (Deluxe)", 3, 2, 2004, {"CAT-1", "CAT-2"}}));
    EXPECT_EQ(report.albumArtist, "The Band");
    EXPECT_EQ(report.id, discReportID(disc.digest, 3));
}

TEST(DiscReport, AnEditionWithoutTheTrackKeepsTheDiscsDetailsButGivesTheAlbumArtist) {
    const InspectorDiscSource disc = sampleDisc();
    AudioCDMetadata edition = sampleEdition();
    edition.tracks = {{1, "Opening", "The Band"}};
    const TonwickReport report = makeDiscReport(sampleAnalysis(), disc, disc.tracks[0], edition);

    // The edition still has disc number 2 and a 2004 date, yet the result has 1 and no year: these
    // details come from one source together and are not mixed field by field.
    EXPECT_EQ(report.metadata,
              (PublishedInspection::Metadata{"Track 3", "", "Blue Album", 3, 1, std::nullopt, {}}));
    EXPECT_EQ(report.albumArtist, "The Band");
}

TEST(DiscReport, TheYearComesFromTheEditionDateElseTheFirstRelease) {
    struct Case {
        std::optional<QString> editionDate;
        std::optional<QString> firstReleaseDate;
        std::optional<qint64> year;
    };
    // The year is the number before the first hyphen, so "1999-03" gives 1999 and "20x4-06-01"
    // gives none. Fallback depends on the edition date being absent, not on its being usable: an
    // empty one still hides "1999". Two digits are taken as they are, and a leading space is
    // refused.
    const Case cases[] = {
        {"2004-06-01", "1999", 2004},
        {std::nullopt, "1999", 1999},
        {std::nullopt, "1999-03", 1999},
        {"", "1999", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"20x4-06-01", "1999", std::nullopt},
        {"87", std::nullopt, 87},
        {"-", std::nullopt, std::nullopt},
        {" 2004", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        AudioCDMetadata edition;
        edition.editionDate = c.editionDate;
        edition.firstReleaseDate = c.firstReleaseDate;
        EXPECT_EQ(editionYear(edition), c.year) << c.editionDate.value_or("(none)").toStdString() << " / "
                                                << c.firstReleaseDate.value_or("(none)").toStdString();
    }
}

} // namespace
} // namespace tonwick
