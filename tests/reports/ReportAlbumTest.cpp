/*
 * Checks how ReportAlbum turns a flat list of reports into albums. albumID() derives the key of
 * one report, albums() and groupedByAlbum() gather reports by that key, and fromReports()
 * summarises one group. The tests follow that path: first the key, then the grouping, the figures
 * of a summary and the sort order. The last two compare the forms that work on a whole list with
 * the ones for a single report or group, which must agree. All run under an English locale, since
 * titles, format texts and sorting depend on it.
 */
#include "reports/ReportAlbum.h"
#include "support/EnglishLocale.h"
#include "support/SampleReports.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonwick {
namespace {

using ReportAlbumTest = test::EnglishLocaleTest;

// Turns a sample into a track read from a disc: the id is the disc key, a colon and the track
// number, the source is cd, and there is no original file. Album and artist may be empty, which is
// the case where the disc key decides the grouping.
TonwickReport cdReport(const QString& disc, int track, const QString& album, const QString& artist) {
    TonwickReport report =
        test::makeReport({.seed = disc + QString::number(track), .artist = artist, .album = album});
    report.id = disc + ":" + QString::number(track);
    report.source = PublishedInspection::Source::cd;
    report.originalFile.reset();
    return report;
}

TEST_F(ReportAlbumTest, AlbumIdentity) {
    // Texts are trimmed, line breaks included, and lower-cased for the key, so " Blue \n" becomes
    // "blue".
    TonwickReport report = test::makeReport({.seed = "a", .artist = " The Band ", .album = " Blue \n"});
    EXPECT_EQ(ReportAlbum::albumID(report), (ReportAlbum::ID{"blue", "the band", std::nullopt}));
    // An album artist takes the place of the track's artist in the key.
    report.albumArtist = "  VARIOUS ";
    EXPECT_EQ(ReportAlbum::albumID(report), (ReportAlbum::ID{"blue", "various", std::nullopt}));
    // Without a title the artist is dropped as well, so all such files share one key whoever
    // performs them.
    report.metadata.album = "   ";
    EXPECT_EQ(ReportAlbum::albumID(report), (ReportAlbum::ID{"", "", std::nullopt}));

    // 43 characters and an equals sign, with + and / among them, to show that the key is taken
    // whole from the id.
    const QString disc = "ab+/cdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO=";
    // A CD track falls back on its disc when the title or the artist is missing. With both present
    // it gets the same key as a file would, so that ripped and disc tracks of one album meet.
    EXPECT_EQ(ReportAlbum::albumID(cdReport(disc, 3, "", "Someone")), (ReportAlbum::ID{"", "", disc}));
    EXPECT_EQ(ReportAlbum::albumID(cdReport(disc, 3, "Live", "")), (ReportAlbum::ID{"live", "", disc}));
    EXPECT_EQ(ReportAlbum::albumID(cdReport(disc, 3, "Live", "X")),
              (ReportAlbum::ID{"live", "x", std::nullopt}));
    // Lower-casing is the Unicode default mapping; composed and decomposed forms meet.
    EXPECT_EQ(ReportAlbum::albumID(
                  test::makeReport({.seed = "b", .artist = "", .album = QString::fromUtf8("CAFE\xcc\x81")}))
                  .title,
              ReportAlbum::albumID(
                  test::makeReport({.seed = "c", .artist = "", .album = QString::fromUtf8("caf\xc3\xa9")}))
                  .title);
}

TEST_F(ReportAlbumTest, GroupingRules) {
    const QString disc1 = QString(43, u'A') + "=";
    const QString disc2 = QString(43, u'B') + "=";
    TonwickReport variousByAlbumArtist =
        test::makeReport({.seed = "v1", .artist = "Someone", .album = "Hits"});
    variousByAlbumArtist.albumArtist = "Various";
    // Eleven reports in seven albums: 2 without a title, 3 for Blue, 2 for Hits, and one each for
    // the two artists of Duo and the two discs. The checks below use positions 2 and 8 of this
    // list.
    const QList<TonwickReport> reports{
        test::makeReport({.seed = "n1", .artist = "A", .album = ""}),
        test::makeReport({.seed = "n2", .artist = "B", .album = "  "}),
        test::makeReport({.seed = "b1", .artist = "Artist", .album = "Blue"}),
        test::makeReport({.seed = "b2", .artist = "Artist", .album = " blue "}),
        variousByAlbumArtist,
        test::makeReport({.seed = "v2", .artist = "Various", .album = "Hits"}),
        test::makeReport({.seed = "d1", .artist = "One", .album = "Duo"}),
        test::makeReport({.seed = "d2", .artist = "Two", .album = "Duo"}),
        cdReport(disc1, 1, "Blue", "Artist"),
        cdReport(disc1, 2, "", ""),
        cdReport(disc2, 1, "", "Someone"),
    };
    const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
    ASSERT_EQ(albums.size(), 7);
    // Returns a pointer into albums, valid as long as that list is left alone, or null if no album
    // has the key.
    const auto find = [&](const ReportAlbum::ID& id) -> const ReportAlbum* {
        for (const ReportAlbum& album : albums)
            if (album.id == id)
                return &album;
        return nullptr;
    };
    const ReportAlbum* loose = find({"", "", std::nullopt});
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->title, QStringLiteral("Tracks Without an Album"));
    EXPECT_EQ(loose->artist, QString());
    EXPECT_EQ(loose->count, 2);
    const ReportAlbum* blue = find({"blue", "artist", std::nullopt});
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->title, QStringLiteral("Blue")); // the first report's, as stored
    EXPECT_EQ(blue->artist, QStringLiteral("Artist"));
    EXPECT_EQ(blue->count, 3); // the CD track with album and artist joins the files
    // One track names Various as album artist and the other as artist; both give the same key.
    EXPECT_EQ(find({"hits", "various", std::nullopt})->count, 2);
    // The same title by different artists stays apart when no album artist joins them.
    EXPECT_EQ(find({"duo", "one", std::nullopt})->count, 1);
    EXPECT_EQ(find({"duo", "two", std::nullopt})->count, 1);
    // Track 1 of this disc has title and artist and went to Blue; only track 2 is left under the
    // disc key.
    EXPECT_EQ(find({"", "", disc1})->count, 1);
    EXPECT_EQ(find({"", "", disc2})->count, 1);

    const auto grouped = ReportAlbum::groupedByAlbum(reports);
    EXPECT_EQ(grouped.size(), 7);
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the test.
    const QList<TonwickReport>& blues = grouped.value({"blue", "artist", std::nullopt});
    ASSERT_EQ(blues.size(), 3);
    // Inside a group the reports keep their order from the input, here positions 2, 3 and 8.
    EXPECT_EQ(blues[0].id, reports[2].id);
    EXPECT_EQ(blues[2].id, reports[8].id);
    EXPECT_TRUE(ReportAlbum::albums({}).isEmpty());
}

TEST_F(ReportAlbumTest, Summary) {
    TonwickReport a = test::makeReport({.seed = "a", .artist = "Artist", .album = "Album"});
    TonwickReport b = test::makeReport({.seed = "b", .artist = "Artist", .album = "Album"});
    TonwickReport c = test::makeReport({.seed = "c", .artist = "Artist", .album = "Album"});
    TonwickReport d = test::makeReport({.seed = "d", .artist = "Artist", .album = "Album"});
    a.measurement.codec = "FLAC";
    b.measurement.codec = "AAC";
    b.measurement.bitDepth.reset();
    c.measurement.codec = "FLAC";
    d.measurement.codec = "FLAC";
    // Only the 100 adds to the album's duration. A single NaN or infinity taken into the sum would
    // spoil the total.
    a.duration = 100;
    b.duration = 0;
    c.duration = std::nan("");
    d.duration = std::numeric_limits<double>::infinity();
    a.metadata.year = 2001;
    b.metadata.year = 1999;
    c.metadata.year = 2001;
    d.metadata.year.reset();
    a.metadata.catalogNumbers = {"b-2", "a-1"};
    b.metadata.catalogNumbers = {"a-1", "B-3"};
    a.measurement.measuredAt = Timestamp{10};
    b.measurement.measuredAt = Timestamp{30};
    c.measurement.measuredAt.reset();
    d.measurement.measuredAt = Timestamp{20};
    // PLR is true peak minus integrated loudness: -0.5 + 9.0 = 8.5. For b it would be -2.0 and is
    // raised to 0.
    a.measurement.truePeak = -0.5;
    a.measurement.integratedLoudness = -9.0; // PLR 8.5
    b.measurement.truePeak = -12.0;
    b.measurement.integratedLoudness = -10.0; // PLR 0
    c.measurement.truePeak.reset();           // no PLR
    d.measurement.truePeak = -1.0;
    d.measurement.integratedLoudness = -11.5; // PLR 10.5
    // Has a DR of 12 but no PSR, so the two summaries count different reports.
    c.measurement.trackDynamics = AudioAuthenticity::TrackDynamics{std::nullopt, 12};
    d.measurement.trackDynamics.reset();

    // The first argument stands for the album and supplies its title and artist; the list supplies
    // the figures.
    const ReportAlbum album = ReportAlbum::fromReports(a, {a, b, c, d});
    EXPECT_EQ(album.count, 4);
    // A missing bit depth does not make b incomplete; it is only left out of the format text
    // below.
    EXPECT_EQ(album.completeCount, 2); // c lacks true peak and PSR, d lacks track dynamics
    EXPECT_EQ(album.duration, 100);
    EXPECT_EQ(album.formats, QStringLiteral("AAC / FLAC"));
    EXPECT_EQ(album.recordingFormats,
              QStringList({"AAC · 44.1 kHz · Stereo", "FLAC · 16-bit · 44.1 kHz · Stereo"}));
    // Distinct years in ascending order: 2001 occurs twice and d has none.
    EXPECT_EQ(album.years, QList<qint64>({1999, 2001}));
    // The shared a-1 appears once, and the capital B sorts before the small letters by its code.
    EXPECT_EQ(album.catalogNumbers, QStringList({"B-3", "a-1", "b-2"})); // scalar order
    EXPECT_EQ(album.lastAnalyzed, Timestamp{30});
    // The fields are count, minimum, maximum and mean: 0 + 8.5 + 10.5 = 19 over three values. The
    // 0 is counted as a value, while c is left out.
    EXPECT_EQ(album.plr, (ReportAlbum::Measurements{3, 0.0, 10.5, 19.0 / 3}));
    EXPECT_EQ(album.psr, (ReportAlbum::Measurements{2, 7.25, 7.25, 7.25}));
    // 8 + 8 + 12 = 28 over three reports; d has no track dynamics.
    EXPECT_EQ(album.dr, (ReportAlbum::Measurements{3, 8.0, 12.0, 28.0 / 3}));
    // Each summary has its own count: c lacks a true peak, but all four have a loudness range.
    EXPECT_EQ(album.peak.count, 3);
    EXPECT_EQ(album.loudnessRange.count, 4);
    EXPECT_EQ(album.averagePLRSortValue(), 19.0 / 3);
    EXPECT_EQ(album.minimumPSRSortValue(), 7.25);
    EXPECT_EQ(album.lastAnalyzedSortValue(), Timestamp{30});
}

TEST_F(ReportAlbumTest, AlbumWithoutValuesHasEmptySummaries) {
    TonwickReport report = test::makeReport({.seed = "a"});
    report.measurement.truePeak.reset();
    report.measurement.trackDynamics.reset();
    report.measurement.measuredAt.reset();
    const ReportAlbum album = ReportAlbum::fromReports(report, {report});
    EXPECT_EQ(album.plr, ReportAlbum::Measurements{});
    // Missing values sort as the lowest possible ones, so an album without figures still has a
    // definite place in a sorted column.
    EXPECT_EQ(album.averagePLRSortValue(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(album.averageDRSortValue(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(album.lastAnalyzedSortValue(), Timestamp::distantPast());
    // NaN and infinity are dropped just like absent values. What remains is empty, and that equals
    // a default summary, so nothing is divided by a count of zero.
    EXPECT_EQ(
        ReportAlbum::makeMeasurements({std::nan(""), std::nullopt, std::numeric_limits<double>::infinity()}),
        ReportAlbum::Measurements{});
    // The absent value does not count as 0: the mean is (-3 + 5) / 2 = 1, not 2 / 3.
    EXPECT_EQ(ReportAlbum::makeMeasurements({-3.0, std::nullopt, 5.0}),
              (ReportAlbum::Measurements{2, -3.0, 5.0, 1.0}));
}

TEST_F(ReportAlbumTest, AlbumsSortByTitleArtistAndDisc) {
    // The two disc keys differ only in case. Keys are compared exactly, so these are two discs,
    // with A before a.
    const QString disc1 = QString(43, u'A') + "=";
    const QString disc2 = QString(43, u'a') + "=";
    // Listed out of order on purpose, with disc2 before disc1, so that the input order cannot
    // produce the expected result.
    const QList<TonwickReport> reports{test::makeReport({.seed = "1", .artist = "X", .album = "Live 10"}),
                                       test::makeReport({.seed = "2", .artist = "X", .album = "live 2"}),
                                       test::makeReport({.seed = "3", .artist = "b", .album = "Live 2"}),
                                       cdReport(disc2, 1, "Same", ""),
                                       cdReport(disc1, 1, "Same", ""),
                                       test::makeReport({.seed = "4", .artist = "", .album = "Same"}),
                                       test::makeReport({.seed = "5", .artist = "", .album = ""})};
    QStringList order;
    for (const ReportAlbum& album : ReportAlbum::albums(reports))
        order << album.title + "|" + album.artist + "|" + album.id.disc.value_or("-").left(1);
    // Titles compare without regard to case and with digits as numbers, so 2 comes before 10. Then
    // the artist decides, b before X, and last the disc, where an album without one comes first.
    EXPECT_EQ(order, QStringList({"Live 2|b|-", "live 2|X|-", "Live 10|X|-", "Same||-", "Same||A", "Same||a",
                                  "Tracks Without an Album||-"}));
}

TEST_F(ReportAlbumTest, AnEmptyArtistSortsBeforeOneOfIgnorableCharactersOnly) {
    // The collation ranks a soft hyphen with the empty text; the comparison puts the empty text first, and
    // so the disc keys, which would order these two the other way, never decide.
    const QList<TonwickReport> reports{test::makeReport({.seed = "1", .artist = "\u00AD", .album = "Same"}),
                                       cdReport(QString(43, u'A') + "=", 1, "Same", "")};
    const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[0].artist, "");
    // The soft hyphen is kept in the artist as stored, although it is invisible and ignored in
    // sorting.
    EXPECT_EQ(albums[1].artist, "\u00AD");
}

TEST_F(ReportAlbumTest, IdentitiesOfNeighboursSharingTheirTextsAreEachTheirOwn) {
    const QString disc1 = QString(43, u'A') + "=";
    const QString disc2 = QString(43, u'B') + "=";
    TonwickReport withAlbumArtist = test::makeReport({.seed = "6", .artist = "", .album = "Live"});
    withAlbumArtist.albumArtist = "Y";
    // Neighbours share title and artist but differ in one other thing: the source, the disc or the
    // album artist. A key carried over from the previous report would therefore be wrong
    // somewhere. Plain files return between the CD tracks to test the way back as well.
    const QList<TonwickReport> reports{test::makeReport({.seed = "1", .artist = "", .album = "Live"}),
                                       cdReport(disc1, 1, "Live", ""),
                                       cdReport(disc1, 2, "Live", ""),
                                       cdReport(disc2, 1, "Live", ""),
                                       test::makeReport({.seed = "2", .artist = "", .album = "Live"}),
                                       withAlbumArtist,
                                       test::makeReport({.seed = "3", .artist = "", .album = "Live"}),
                                       test::makeReport({.seed = "4", .artist = "X", .album = "Live"}),
                                       cdReport(disc2, 2, "Live", "X"),
                                       cdReport(disc1, 3, "", "X"),
                                       cdReport(disc2, 3, "", "X")};
    const std::vector<ReportAlbum::ID> ids = ReportAlbum::albumIDs(reports);
    // One key per report, in the same order; the loop below relies on it for its index.
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(reports.size()));
    for (qsizetype i = 0; i < reports.size(); ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], ReportAlbum::albumID(reports[i])) << i;
}

TEST_F(ReportAlbumTest, ALargeLibrarysAlbumsAreEachGroupSummarisedOnItsOwn) {
    // Enough albums to be summarised in several ranges at once; tracks of one album also apart in the list.
    QList<TonwickReport> reports;
    for (int i = 0; i < 9000; ++i) {
        // Most albums are runs of neighbours, but every seventh report goes to one of the first
        // 40. Album 0 thus holds reports 0, 1 and 2 and also 280, 560 and so on, far down the
        // list.
        const int album = (i % 7 == 0) ? (i / 7) % 40 : i / 3;
        // The artist follows from the album number, so one title never splits into two albums. The
        // other fields cycle with different lengths, so that groups differ in years, catalogue
        // numbers, codecs and durations.
        TonwickReport report = test::makeReport({.seed = QString("large %1").arg(i),
                                                 .artist = QString("Artist %1").arg(album % 17),
                                                 .album = QString("Album %1").arg(album),
                                                 .year = 1990 + i % 5,
                                                 .catalogNumbers = {QString("CAT-%1").arg(i % 4)},
                                                 .codec = i % 2 ? "FLAC" : "AAC"});
        report.duration = 100 + i % 13;
        // Every fifth report lacks a true peak, which makes the complete count and the PLR and
        // peak counts differ from the track count.
        if (i % 5 == 0)
            report.measurement.truePeak.reset();
        reports.append(report);
    }
    const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
    const QHash<ReportAlbum::ID, QList<TonwickReport>> groups = ReportAlbum::groupedByAlbum(reports);
    ASSERT_EQ(albums.size(), groups.size());
    for (const ReportAlbum& album : albums) {
        // On a const hash the subscript returns a copy and never inserts; the reference keeps that
        // copy alive for this pass of the loop.
        const QList<TonwickReport>& group = groups[album.id];
        // Summarises the group alone, with its first report standing for the album, as the
        // reference for the result from the whole list.
        const ReportAlbum expected = ReportAlbum::fromReports(group.first(), group);
        EXPECT_EQ(std::tie(album.title, album.artist, album.count, album.completeCount, album.duration,
                           album.formats, album.recordingFormats, album.years, album.catalogNumbers),
                  std::tie(expected.title, expected.artist, expected.count, expected.completeCount,
                           expected.duration, expected.formats, expected.recordingFormats, expected.years,
                           expected.catalogNumbers))
            << album.title.toStdString();
        // The means are compared exactly, without a tolerance. Adding the same values in another
        // order can change the last bits, so both ways have to add them in list order.
        EXPECT_TRUE(album.lastAnalyzed == expected.lastAnalyzed && album.plr == expected.plr &&
                    album.psr == expected.psr && album.loudness == expected.loudness &&
                    album.peak == expected.peak)
            << album.title.toStdString();
    }
}

} // namespace
} // namespace tonwick
