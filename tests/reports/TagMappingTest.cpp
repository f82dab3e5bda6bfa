/*
 * Feeds tags and file names through TonwickReport::fromAnalysis and compares the track details
 * that come out. Most cases go through one helper that builds a small analysis around the tags,
 * while the number rules are also checked directly on taggedNumber. Paths are given as bytes where
 * names that are not UTF-8 matter.
 */
#include "reports/TagMapping.h"
#include "platform/files/LocalPath.h"
#include "reports/TonwickReport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

namespace tonwick {
namespace {

using Tags = QMap<QString, QString>;
using Metadata = PublishedInspection::Metadata;

// The default file name is why cases without a usable title expect "01 Intro". The fingerprint
// given here becomes the report's identity.
TonwickReport reportFor(const Tags& tags, const QUrl& file = QUrl::fromLocalFile("/Music/01 Intro.flac")) {
    AudioAuthenticity::FileAnalysis analysis;
    analysis.report.fingerprint = QString(64, u'a');
    analysis.tags = tags;
    analysis.duration = 12.5;
    return TonwickReport::fromAnalysis(analysis, file);
}

TEST(TagMapping, TagsBecomeTrackDetails) {
    // The expected details are listed in the order title, artist, album, track, disc, year and
    // catalogue numbers.
    struct Case {
        const char* name;
        Tags tags;
        Metadata expected;
        std::optional<QString> albumArtist;
    };
    // For numbers, an empty part before the slash is passed over, so disc "/2" gives 2 and beats
    // discnumber "7". An unreadable part is not: "x/9" never gives 9, and the next key is tried.
    // Dates differ, since any text in the date tag, even "c. 1999", keeps the year tag from being
    // used.
    const Case cases[] = {
        {"trimmed keys lower-cased, empty artist dropped",
         {{"TITLE", " Song "}, {"Artist", ""}, {"ALBUM_ARTIST", "X"}},
         {"Song", "X", "", {}, {}, {}, {}},
         "X"},
        {"no tags: title from the file name", {}, {"01 Intro", "", "", {}, {}, {}, {}}, std::nullopt},
        {"artist before album artist, albumartist spelling",
         {{"artist", "A"}, {"albumartist", "B"}, {"album", "\n Blue \t"}},
         {"01 Intro", "A", "Blue", {}, {}, {}, {}},
         "B"},
        {"tracknumber wins over an unreadable track",
         {{"tracknumber", "5"}, {"track", "x/9"}},
         {"01 Intro", "", "", 5, {}, {}, {}},
         std::nullopt},
        {"a track of only a slash gives no number",
         {{"track", "/"}},
         {"01 Intro", "", "", {}, {}, {}, {}},
         std::nullopt},
        {"track and disc of a set",
         {{"track", "3/12"}, {"disc", "/2"}, {"discnumber", "7"}},
         {"01 Intro", "", "", 3, 2, {}, {}},
         std::nullopt},
        {"year from the first four characters of the date",
         {{"date", "2009-03-17"}},
         {"01 Intro", "", "", {}, {}, 2009, {}},
         std::nullopt},
        {"a short date is the year", {{"date", "20"}}, {"01 Intro", "", "", {}, {}, 20, {}}, std::nullopt},
        {"an unreadable date hides the year tag",
         {{"date", "c. 1999"}, {"year", "1999"}},
         {"01 Intro", "", "", {}, {}, {}, {}},
         std::nullopt},
        {"an empty date falls back to the year tag",
         {{"date", "  "}, {"year", "1987"}},
         {"01 Intro", "", "", {}, {}, 1987, {}},
         std::nullopt},
        {"catalognumber before catalog_number",
         {{"catalognumber", "CAT-1"}, {"catalog_number", "CAT-2"}},
         {"01 Intro", "", "", {}, {}, {}, {"CAT-1"}},
         std::nullopt},
        {"catalog_number alone",
         {{"CATALOG_NUMBER", "CAT-2"}},
         {"01 Intro", "", "", {}, {}, {}, {"CAT-2"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const TonwickReport report = reportFor(c.tags);
        EXPECT_EQ(report.metadata, c.expected) << c.name;
        // The album artist is checked on its own because it stays recorded even when it also fills
        // in for a missing artist.
        EXPECT_EQ(report.albumArtist, c.albumArtist) << c.name;
    }
}

TEST(TagMapping, TaggedNumbers) {
    struct Case {
        const char* value;
        std::optional<qint64> expected;
    };
    // The first part that is not empty must be a whole number once trimmed: "1A" is refused rather
    // than read as 1, and digits outside ASCII do not count. A sign is allowed once. The last
    // three rows stand at the ends of the 64-bit range, where one past the maximum gives no number
    // instead of wrapping round.
    const Case cases[] = {
        {"3/12", 3},
        {"07", 7},
        {"/12", 12},
        {"-2", -2},
        {"+4", 4},
        {"0", 0},
        {"A1", {}},
        {"1A", {}},
        {"\t 8 \t/10", 8},
        {"+", {}},
        {"--1", {}},
        {"3.0", {}},
        {"٣", {}},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taggedNumber({"track"}, {{"track", QString::fromUtf8(c.value)}}), c.expected) << c.value;
    // The next key is tried when the first does not read as a number.
    EXPECT_EQ(taggedNumber({"track", "tracknumber"}, {{"track", "A1"}, {"tracknumber", "4"}}), 4);
    EXPECT_EQ(taggedNumber({"track"}, {}), std::nullopt);
}

TEST(TagMapping, KeysAreLowerCasedWithoutTheLocale) {
    const QLocale saved;
    // Turkish rules turn "I" into a dotless "ı", so lower-casing by locale would make "TITLE"
    // something other than "title" and lose the tag.
    QLocale::setDefault(QLocale("tr_TR"));
    const TonwickReport report = reportFor({{"TITLE", "Song"}, {"ARTIST", "Someone"}});
    // The default locale is shared by the whole process, so it is put back before the checks.
    QLocale::setDefault(saved);
    EXPECT_EQ(report.metadata.title, QStringLiteral("Song"));
    EXPECT_EQ(report.metadata.artist, QStringLiteral("Someone"));
    // A dotted capital I lower-cases to "i" and a combining dot, so this key is not "title".
    EXPECT_EQ(reportFor({{QString::fromUtf8("T\xc4\xb0TLE"), "Song"}}).metadata.title,
              QStringLiteral("01 Intro"));
}

TEST(TagMapping, TitleFromFileNames) {
    struct Case {
        QByteArray path;
        QString expected;
    };
    // Only the last extension is dropped, and a leading dot does not start one. The byte 0xff
    // cannot occur in UTF-8 and shows up in the title as the replacement character U+FFFD.
    const Case cases[] = {
        {"/Music/01 Intro.flac", "01 Intro"},
        {"/Music/a.b.flac", "a.b"},
        {"/Music/noextension", "noextension"},
        {"/Music/.hidden", ".hidden"},
        {"/Music/Caf\xc3\xa9.wav", QString::fromUtf8("Café")},
        {"/Music/bad\xff name.flac", QString::fromUtf8("bad\xef\xbf\xbd name")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportFor({}, fileUrlFromPathBytes(c.path)).metadata.title, c.expected)
            << c.path.toStdString();
}

TEST(TagMapping, ReportFromAnalysisKeepsMeasurementAndFile) {
    const QUrl file = fileUrlFromPathBytes("/Music/x\xfe.flac");
    const TonwickReport report = reportFor({{"title", "T"}}, file);
    EXPECT_EQ(report.id, QString(64, u'a'));
    EXPECT_EQ(report.source, PublishedInspection::Source::local);
    EXPECT_EQ(report.duration, 12.5);
    EXPECT_EQ(report.originalFile, file);
    EXPECT_FALSE(report.isPrivate);
    EXPECT_FALSE(report.publicID);
    // This value is optional, and the check is on its presence: a stored false would fail here.
    EXPECT_FALSE(report.awaitingAutomaticPublication);
    // The title may replace an undecodable byte, but the path must give back 0xfe unchanged or the
    // file could no longer be opened.
    EXPECT_EQ(localPathBytes(*report.originalFile), QByteArray("/Music/x\xfe.flac"));
}

} // namespace
} // namespace tonwick
