/*
 * Builds small disc volumes as plain folders, each a table of contents plus named files, and
 * checks what readDisc() and availableDiscs() make of them. The table says which tracks exist and
 * how long they last, and the file names decide which of them are available. Listing discs works
 * from a mount table file that the test writes itself. The fixture gives each test its own folder
 * and fixes the default locale.
 */
#include "cd/InspectorDiscSource.h"

#include "cd/TableOfContentsDecoder.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalPath.h"
#include "support/DiscFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <system_error>

namespace tonwick {
namespace {

using test::FixtureTocSession;

// One session ending at block 20000, with tracks at blocks 150 and 10000. The durations and the
// MusicBrainz ID expected below follow from these numbers, so they must change together.
const QByteArray twoTracks = test::tableOfContentsXML({FixtureTocSession{20000, {{1, 150}, {2, 10000}}}});

class InspectorDiscSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QLocale::setDefault(QLocale("en_US"));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    QString volume(const QString& name) const { return folder_.path() + '/' + name; }
    static QUrl url(const QString& path) { return fileUrlFromPathBytes(QFile::encodeName(path)); }

private:
    QTemporaryDir folder_;
    // Copies the default locale when the fixture is constructed, before SetUp() replaces it, so
    // that TearDown() can put it back.
    QLocale saved_;
};

QStringList titles(const QList<InspectorDiscSource>& discs) {
    QStringList result;
    for (const InspectorDiscSource& disc : discs)
        result.append(disc.title);
    return result;
}

TEST_F(InspectorDiscSourceTest, ReadsAVolume) {
    const QString path = volume("Audio CD");
    test::makeDiscVolume(path, twoTracks, {"1 Audio Track.aiff", "2 Audio Track.aiff", "Notes.txt"});

    // The dot segments and the closing slash must not show in the volume address, the title or the
    // track addresses.
    const InspectorDiscSource disc = readDisc(url(path + "/sub/.././"));

    EXPECT_EQ(disc.volume, url(path));
    EXPECT_EQ(disc.title, "Audio CD");
    EXPECT_EQ(disc.digest, QCryptographicHash::hash(twoTracks, QCryptographicHash::Sha256));
    // A track lasts until the next one starts or the session ends, at 75 blocks a second: (10000 -
    // 150) / 75 and (20000 - 10000) / 75. Notes.txt yields no track.
    const QList<InspectorDiscSource::Track> expected{
        {url(path + "/1 Audio Track.aiff"), "Track 1", 1, 9850 / 75.0},
        {url(path + "/2 Audio Track.aiff"), "Track 2", 2, 10000 / 75.0}};
    EXPECT_EQ(disc.tracks, expected);
    EXPECT_EQ(disc.musicBrainzID, "5IX6Hv1W1vteCc990WRNq8X21vQ-");
    EXPECT_TRUE(disc.allAudioTracksAvailable);
}

TEST_F(InspectorDiscSourceTest, KeepsOneReadableFilePerTrackOfTheTable) {
    const QString path = volume("Mixed");
    const QByteArray toc = test::tableOfContentsXML(
        {FixtureTocSession{50000, {{1, 150}, {2, 10000}, {5, 20000}, {6, 30000}, {7, 40000, true}}}});
    test::makeDiscVolume(path, toc,
                         {"1 Audio Track.aiff", "02 Intro.AIFF", "05 B.aiff", "5 A.aiff", ".6 Hidden.aiff",
                          "7 Data.aiff", "0 Zero.aiff", "100 Over.aiff", "Bonus.aiff", "04 Song.wav"});

    const InspectorDiscSource disc = readDisc(url(path));

    // Two files carry number 5 and just one may be kept. Track 5 still ends where track 6 starts,
    // (30000 - 20000) / 75, although track 6 has no entry itself.
    const QList<InspectorDiscSource::Track> expected{
        {url(path + "/1 Audio Track.aiff"), "Track 1", 1, 9850 / 75.0},
        {url(path + "/02 Intro.AIFF"), "Intro", 2, 10000 / 75.0},
        {url(path + "/5 A.aiff"), "A", 5, 10000 / 75.0}};
    EXPECT_EQ(disc.tracks, expected);
    // Track 6 has only a hidden file.
    EXPECT_FALSE(disc.allAudioTracksAvailable);
}

TEST_F(InspectorDiscSourceTest, TheDigestIsOfTheBytesAsStored) {
    const QString path = volume("Binary");
    // The same table as a binary property list has other bytes, so a digest of the decoded or
    // re-encoded table would not match.
    const QByteArray binary = test::binaryPropertyList(twoTracks);
    test::makeDiscVolume(path, binary, {"1 Audio Track.aiff", "2 Audio Track.aiff"});
    const InspectorDiscSource disc = readDisc(url(path));
    EXPECT_EQ(disc.digest, QCryptographicHash::hash(binary, QCryptographicHash::Sha256));
    EXPECT_EQ(disc.tracks.size(), 2);
}

// Each stage of reading fails with its own exception type: no table file, a table that cannot be
// decoded, and a table and files that share no audio track.
TEST_F(InspectorDiscSourceTest, ErrorsOfUnreadableDiscs) {
    const QString noTable = volume("No Table");
    QDir().mkpath(noTable);
    EXPECT_THROW(readDisc(url(noTable)), std::system_error);

    const QString badTable = volume("Bad Table");
    test::makeDiscVolume(badTable, "not a property list", {"1 Audio Track.aiff"});
    EXPECT_THROW(readDisc(url(badTable)), PropertyListError);

    const QString dataOnly = volume("Data Only");
    test::makeDiscVolume(dataOnly, test::tableOfContentsXML({FixtureTocSession{20000, {{1, 150, true}}}}),
                         {"1 Audio Track.aiff"});
    const QString noFiles = volume("No Files");
    test::makeDiscVolume(noFiles, twoTracks, {"Bonus.aiff"});
    // The first has a matching file name but its track is marked as data; the second has audio
    // tracks but no numbered file.
    for (const QString& path : {dataOnly, noFiles}) {
        try {
            readDisc(url(path));
            ADD_FAILURE() << path.toStdString() << " was read";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.message(), "No audio tracks could be read from this CD.");
        }
    }
}

TEST_F(InspectorDiscSourceTest, ListsReadableAudioCDsInNaturalOrderOfTheirPaths) {
    const QStringList tracks{"1 Audio Track.aiff", "2 Audio Track.aiff"};
    for (const char* name : {"Disc 10", "Disc 2", "disc 3", "Other Type"})
        test::makeDiscVolume(volume(name), twoTracks, tracks);
    test::makeDiscVolume(volume("Broken"),
                         test::propertyListXML("<dict><key>Sessions</key><array><dict><key>Track Array</key>"
                                               "<array/></dict></array></dict>"),
                         tracks);
    test::makeDiscVolume(volume("No Tracks"), twoTracks, {});
    const QString mountInfo = volume("mountinfo");
    // Listed out of order so that the sorting shows: numbers compare by value and case is ignored,
    // where plain character order would give Disc 10, Disc 2, disc 3. The other four must drop out
    // without stopping the rest, for a wrong file system type, an empty track array, no files and
    // no such folder.
    test::writeMountInfo(mountInfo, {{volume("Disc 10"), "fuse.cddafs"},
                                     {volume("Other Type"), "ext4"},
                                     {volume("Broken"), "fuse.cddafs"},
                                     {volume("disc 3"), "fuse.cddafs"},
                                     {volume("No Tracks"), "fuse.cddafs"},
                                     {volume("Not There"), "fuse.cddafs"},
                                     {volume("Disc 2"), "fuse.cddafs"}});

    const QList<InspectorDiscSource> discs = availableDiscs(MountTable(QFile::encodeName(mountInfo)));

    EXPECT_EQ(titles(discs), QStringList({"Disc 2", "disc 3", "Disc 10"}));
    EXPECT_EQ(discs.front(), readDisc(url(volume("Disc 2"))));
}

TEST_F(InspectorDiscSourceTest, NoDiscsWithoutAMountTable) {
    EXPECT_TRUE(availableDiscs(MountTable(QFile::encodeName(volume("missing")))).isEmpty());
}

} // namespace
} // namespace tonwick
