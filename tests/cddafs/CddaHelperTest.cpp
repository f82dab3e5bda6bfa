/*
 * Runs the cddafs helper on disc images written by the tests and compares the mounted volume with
 * the image. Most tests write an image, mount it with CddaMount and then look at the mount table,
 * the files, or the disc that readDisc() finds there. The sectors and sample bytes in DiscImage
 * supply the expected values. The tests of the volume name and of refused mounts start the helper
 * directly and check its exit code and output. Where FUSE is unavailable, the fixture skips them
 * all.
 */
#include "cd/InspectorDiscSource.h"
#include "cd/TableOfContentsDecoder.h"
#include "cd/TableOfContentsFile.h"
#include "platform/discs/MountTable.h"
#include "platform/files/LocalPath.h"

#include "support/AudioFixtures.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"
#include "support/Processes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace tonwick {
namespace {

using test::CddaMount;
using test::DiscImage;
using Table = InspectorDiscSource::TableOfContents;

// Builds a new MountTable on each call, so it sees mounts and unmounts made since the last one.
// The path must equal the mount point byte for byte, without a closing slash.
std::optional<MountedVolume> mountAt(const QString& path) {
    for (const MountedVolume& volume : MountTable().volumes())
        if (volume.mountPoint == QFile::encodeName(path))
            return volume;
    return std::nullopt;
}

QUrl url(const QString& path) {
    return fileUrlFromPathBytes(QFile::encodeName(path));
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with the content they expect.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct HelperRun {
    // Stays apart from the helper's own codes: -1 means that it did not exit normally.
    int exitCode = -1;
    QString output;
    QString errors;
};

HelperRun runHelper(const QStringList& arguments) {
    QProcess helper;
    helper.start(test::cddafsHelperPath(), arguments);
    helper.waitForFinished(20000);
    return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
            QString::fromUtf8(helper.readAllStandardOutput()),
            QString::fromUtf8(helper.readAllStandardError())};
}

class CddaHelperTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running, so no test tries to mount
        // without FUSE.
        if (!test::fuseAvailable())
            GTEST_SKIP() << test::noFuseMessage;
        ASSERT_TRUE(folder_.isValid());
    }

    // Two audio tracks of noise and a tone, neither a whole number of sectors long; the first with
    // pre-emphasis.
    DiscImage twoTrackImage(const QString& albumTitle = {}) {
        // The tone of 1.5 s comes to 112.5 sectors at 75 a second. The fixed seed makes the noise
        // the same in each run. The last flag of the first entry is the pre-emphasis that the
        // table of contents must report for track 1.
        return test::writeDiscImage(folder_.path(), "disc",
                                    {{test::cdAudio("sine=frequency=440:duration=1.5"), false, true},
                                     {test::cdAudio("anoisesrc=duration=2.2:amplitude=0.4:seed=7")}},
                                    albumTitle);
    }
    QString mountPoint() const { return folder_.path() + "/mnt"; }
    // Numbers count from 1 as on the disc, while the image's lists count from 0: trackPath(2)
    // belongs to trackBytes[1].
    QString trackPath(int number) const { return mountPoint() + QString("/%1 Audio Track.aiff").arg(number); }

    // The random part of the name gives each test its own mount point, so checks by path do not
    // meet the mounts of other tests. As a member it outlives the mount objects, which are local
    // to the test bodies.
    QTemporaryDir folder_{test::testRoot() + "/cddafs-XXXXXX"};
};

TEST_F(CddaHelperTest, MountsTheDiscAsAnAudioCDVolumeAndLeavesNothingBehind) {
    const DiscImage image = twoTrackImage();
    {
        CddaMount mount(image.cuePath, mountPoint());

        const std::optional<MountedVolume> volume = mountAt(mountPoint());
        ASSERT_TRUE(volume);
        EXPECT_TRUE(isAudioCDVolume(*volume));
        EXPECT_EQ(volume->source, QFile::encodeName(image.cuePath));
        const QStringList names{".TOC.plist", "1 Audio Track.aiff", "2 Audio Track.aiff"};
        // The table's name starts with a dot, so it is listed only with QDir::Hidden.
        EXPECT_EQ(QDir(mountPoint()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        // Each file is a header of 54 bytes followed by the track's samples.
        EXPECT_EQ(QFileInfo(trackPath(1)).size(), 54 + image.trackBytes[0].size());
        EXPECT_EQ(QFileInfo(trackPath(2)).size(), 54 + image.trackBytes[1].size());
        EXPECT_FALSE(QFileInfo(trackPath(1)).isWritable());

        // Unmounted explicitly, while the object still exists, so that the result can be checked.
        EXPECT_TRUE(mount.unmount());
    }
    EXPECT_FALSE(mountAt(mountPoint()));
    EXPECT_EQ(QDir(mountPoint()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(test::processesMentioning(mountPoint()), QStringList());
}

TEST_F(CddaHelperTest, TheDiscSourceReadsTheMountedVolume) {
    const DiscImage image = twoTrackImage();
    CddaMount mount(image.cuePath, mountPoint());

    const QByteArray tableBytes = contents(mountPoint() + "/.TOC.plist");
    // Sectors in the image count from 0 but blocks in the table from 150, so a track at sector 100
    // would be listed at block 250.
    const int second = 150 + image.firstSectors[1];
    const Table expected{
        {Table::Session{150 + image.endSector, {{1, 150, false, true}, {2, second, false, false}}}}};
    EXPECT_EQ(decodeTableOfContents(tableBytes), expected);

    const InspectorDiscSource disc = readDisc(url(mountPoint()));
    EXPECT_EQ(disc.digest, tableOfContentsDigest(tableBytes));
    // The title is the last part of the mount path, not a name read from the disc.
    EXPECT_EQ(disc.title, "mnt");
    // Durations are differences between starts, so the 150 cancels out. Track 1 starts at sector 0
    // and thus lasts firstSectors[1] sectors.
    const QList<InspectorDiscSource::Track> tracks{
        {url(trackPath(1)), "Track 1", 1, image.firstSectors[1] / 75.0},
        {url(trackPath(2)), "Track 2", 2, (image.endSector - image.firstSectors[1]) / 75.0}};
    EXPECT_EQ(disc.tracks, tracks);
    EXPECT_TRUE(disc.musicBrainzID.has_value());
    EXPECT_TRUE(disc.allAudioTracksAvailable);

    // Other tests may have discs of their own mounted meanwhile.
    const QList<InspectorDiscSource> discs = availableDiscs();
    EXPECT_TRUE(std::find(discs.begin(), discs.end(), disc) != discs.end());
}

TEST_F(CddaHelperTest, TracksDecodeToTheImagesSamples) {
    const DiscImage image = twoTrackImage();
    CddaMount mount(image.cuePath, mountPoint());

    for (int number : {1, 2}) {
        // Forcing the CD format makes a wrong rate or channel count in the header show as changed samples.
        const QString decoded = test::temporaryFolder() + "/decoded.pcm";
        test::makeAudioFixture(decoded, {"-i", trackPath(number), "-ac", "2", "-ar", "44100", "-f", "s16le"});
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole audio data.
        EXPECT_TRUE(contents(decoded) == image.trackBytes[number - 1]) << "track " << number;
        // Without this, a failed decoding of track 2 could leave the samples of track 1 to be
        // compared.
        QFile::remove(decoded);
    }
}

TEST_F(CddaHelperTest, ReadsAtAnyOffsetAndLength) {
    const DiscImage image = twoTrackImage();
    CddaMount mount(image.cuePath, mountPoint());
    QFile file(trackPath(2));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The samples are big-endian in the file but not in the image. The header is taken from the
    // file itself, so this test checks that it reads the same at each offset, not what it says.
    const QByteArray expected = file.read(54) + test::bigEndianSamples(image.trackBytes[1]);
    ASSERT_EQ(file.size(), expected.size());

    const qint64 size = expected.size();
    // The ranges cover the header alone, the step from header to samples (53, 2), the first sector
    // of 2352 bytes (54, 2352), and a start on that sector's last byte (2405). Near the end, size
    // - 3 with length 10 must give 3 bytes; at or past the end nothing comes back, as with mid().
    const std::pair<qint64, qint64> ranges[] = {
        {0, 1},           {53, 2},        {54, 2352},          {55, 2351}, {2405, 4000},    {1, 200000},
        {100001, 131072}, {size - 3, 10}, {size - 2352, 2352}, {size, 5},  {size + 1000, 5}};
    for (const auto& [offset, length] : ranges) {
        ASSERT_TRUE(file.seek(offset));
        EXPECT_TRUE(file.read(length) == expected.mid(offset, length)) << offset << " + " << length;
    }

    // The CD analysis copies a track in chunks of 128 KiB.
    ASSERT_TRUE(file.seek(0));
    QByteArray copied;
    // An empty chunk means the end or a read error alike; the comparison afterwards catches a copy
    // that stopped early.
    for (QByteArray chunk; !(chunk = file.read(131072)).isEmpty();)
        copied += chunk;
    EXPECT_TRUE(copied == expected);
}

TEST_F(CddaHelperTest, ADataTrackAfterTheAudioHasNoFileAndEndsTheTrackBeforeIt) {
    const DiscImage image = test::writeDiscImage(folder_.path(), "disc",
                                                 {{test::cdAudio("sine=frequency=440:duration=1")},
                                                  {test::cdAudio("sine=frequency=660:duration=1.2")},
                                                  test::dataTrack(300)});
    CddaMount mount(image.cuePath, mountPoint());

    const QStringList names{".TOC.plist", "1 Audio Track.aiff", "2 Audio Track.aiff"};
    EXPECT_EQ(QDir(mountPoint()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    EXPECT_EQ(QFileInfo(trackPath(2)).size(), 54 + image.trackBytes[1].size());
    const Table expected{{Table::Session{150 + image.endSector,
                                         {{1, 150, false, false},
                                          {2, 150 + image.firstSectors[1], false, false},
                                          {3, 150 + image.firstSectors[2], true, false}}}}};
    EXPECT_EQ(decodeTableOfContents(contents(mountPoint() + "/.TOC.plist")), expected);
    const InspectorDiscSource disc = readDisc(url(mountPoint()));
    EXPECT_EQ(disc.tracks.size(), 2);
    // The second track ends where the data track starts, not at the end of the disc.
    EXPECT_EQ(disc.tracks[1].duration, (image.firstSectors[2] - image.firstSectors[1]) / 75.0);
    // A data track has no file, and that must not count as a missing audio track.
    EXPECT_TRUE(disc.allAudioTracksAvailable);
}

TEST_F(CddaHelperTest, AReadErrorIsAnInputOutputErrorNotInventedAudio) {
    const DiscImage image = twoTrackImage();
    CddaMount mount(image.cuePath, mountPoint());
    // The image loses its second track while mounted.
    ASSERT_TRUE(QFile::resize(image.binPath, qint64(image.firstSectors[1]) * test::discSectorBytes));

    QFile second(trackPath(2));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // The read covers the header and lost samples together, and must fail as a whole instead of
    // giving the header or silence.
    EXPECT_EQ(second.read(64 * 1024), QByteArray()) << "read past the image's end gave data";
    EXPECT_EQ(second.error(), QFileDevice::ReadError);
    QFile first(trackPath(1));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll().size(), 54 + image.trackBytes[0].size());
}

TEST_F(CddaHelperTest, TheVolumeNameIsTheCDTextAlbumTitle) {
    const struct {
        QString title;
        QString printed;
    } cases[] = {{"Songs of the Quiet Room", "Songs of the Quiet Room"}, {"", "Audio CD"}};
    for (const auto& tested : cases) {
        const DiscImage image = twoTrackImage(tested.title);
        // Prints the name without mounting, so no mount point is passed. An image without an album
        // title gives Audio CD.
        const HelperRun run = runHelper({"--volume-name", image.cuePath});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, tested.printed + "\n");
    }
}

TEST_F(CddaHelperTest, ACommaInTheSourceAddsNoMountOption) {
    // Mount options are separated by commas, so a source path put unescaped into the option list
    // would end at "a" and add allow_other as an option. The source in the mount table must be the
    // full path.
    QDir(folder_.path()).mkdir("a,allow_other");
    const DiscImage image = test::writeDiscImage(folder_.path() + "/a,allow_other", "disc",
                                                 {{test::cdAudio("sine=frequency=440:duration=1")}});
    CddaMount mount(image.cuePath, mountPoint());

    const std::optional<MountedVolume> volume = mountAt(mountPoint());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->source, QFile::encodeName(image.cuePath));
}

TEST_F(CddaHelperTest, RefusesWhatItCannotMountWithAReason) {
    const DiscImage image = twoTrackImage();
    const DiscImage dataOnly = test::writeDiscImage(folder_.path(), "data", {test::dataTrack(300)});
    QFile notes(folder_.path() + "/notes.cue");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("these are no cue sheet\n");
    // Closing writes the buffered text to disk before the helper, a separate process, reads it.
    notes.close();
    // The mount point must exist so that the first three cases fail for their own reason and not
    // for a missing folder.
    QDir().mkpath(mountPoint());

    const struct {
        const char* name;
        QString source;
        QString mountPoint;
        QString reason;
    } cases[] = {
        {"missing source", folder_.path() + "/none.cue", mountPoint(), "cannot find"},
        {"no disc", notes.fileName(), mountPoint(), "as a CD drive or a BIN/CUE image"},
        {"data only", dataOnly.cuePath, mountPoint(), "holds no audio tracks"},
        {"missing mount point", image.cuePath, folder_.path() + "/none", "none"},
    };
    for (const auto& tested : cases) {
        const HelperRun run = runHelper({tested.source, tested.mountPoint});
        // Exactly 1 is a deliberate refusal; a crash would show as -1.
        EXPECT_EQ(run.exitCode, 1) << tested.name;
        EXPECT_TRUE(run.errors.contains(tested.reason)) << tested.name << ": " << run.errors.toStdString();
        EXPECT_FALSE(mountAt(tested.mountPoint)) << tested.name;
    }
}

} // namespace
} // namespace tonwick
