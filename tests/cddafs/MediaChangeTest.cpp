/*
 * Serves a made-up two-track disc through the real file system code on a thread of the test,
 * copies one track, then lets the drive report another disc and expects everything after that to
 * fail. The test and the server share the sector source: the test keeps a reference to it after
 * handing over ownership and sets its flag, which the serving side reads and clears.
 */
#include "cd/InspectorDiscSource.h"
#include "cddafs/CddaFileSystem.h"
#include "cddafs/Mount.h"
#include "cddafs/TableOfContentsPlist.h"
#include "library/DiscTrackCopy.h"
#include "platform/UserFacingError.h"
#include "platform/discs/MountTable.h"
#include "platform/files/LocalPath.h"

#include "support/CddaMount.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tonwick {
namespace {

using namespace cddafs;

// A drive whose disc the test exchanges: sectors of a fixed pattern, and a media change reported once, as
// the drive reports it.
class ExchangeableDisc : public SectorSource {
public:
    // Sector s starts at s * 31 modulo 251, so sector 1 begins with 31 and sector 9 with 28, and
    // neighbouring sectors differ.
    void readSector(int sector, std::span<unsigned char, sectorBytes> out) override {
        for (std::size_t index = 0; index < out.size(); ++index)
            out[index] = static_cast<unsigned char>((static_cast<std::size_t>(sector) * 31 + index) % 251);
    }
    // Reads and clears the flag in one step, so one exchange is reported to exactly one call.
    bool mediaChanged() override { return exchanged.exchange(false); }

    // Atomic because the test's thread sets it while the file system is served on another.
    std::atomic<bool> exchanged = false;
};

bool isMounted(const QString& path) {
    for (const MountedVolume& volume : MountTable().volumes())
        if (volume.mountPoint == QFile::encodeName(path))
            return true;
    return false;
}

// The file system served on a thread of this test, unmounted and joined whatever the test's outcome.
class ServedDisc {
public:
    // Keeps a reference to the file system, which must outlive this object. Returns once the mount
    // is visible or after 500 tries of 20 ms, ten seconds, without reporting a failure, so the
    // caller has to check isMounted itself.
    ServedDisc(CddaFileSystem& fileSystem, QString mountPoint)
        : mountPoint_(std::move(mountPoint)) {
        QDir().mkpath(mountPoint_);
        server_ = std::thread([&fileSystem, this] {
            serveFileSystem(fileSystem, "stand-in", {{}, QFile::encodeName(mountPoint_).toStdString(), true});
        });
        for (int attempt = 0; attempt < 500 && !isMounted(mountPoint_); ++attempt)
            QThread::msleep(20);
    }
    ~ServedDisc() {
        // Serving ends with the unmount, so this comes before the join, which would otherwise wait
        // for ever. Destroying a thread that was not joined would end the whole program.
        test::runFusermount({"-u", "-z", mountPoint_});
        server_.join();
    }

private:
    QString mountPoint_;
    std::thread server_;
};

TEST(MediaChange, AfterTheDriveReportsAnotherDiscNothingOfTheMountedOneIsServed) {
    if (!test::fuseAvailable())
        GTEST_SKIP() << test::noFuseMessage;
    QTemporaryDir folder(test::testRoot() + "/media-change-XXXXXX");
    const QString mountPoint = folder.path() + "/Audio CD";
    // The lead-out is at 450 and the tracks start at 150 and 300, so each is 150 sectors long.
    const std::vector<DiscSession> sessions{{150 + 300, {{1, 150, false, false}, {2, 300, false, false}}}};
    std::vector<AudioTrackFile> tracks;
    for (const AudioTrackSpan& span : audioTrackSpans(sessions))
        tracks.emplace_back(span);
    auto source = std::make_unique<ExchangeableDisc>();
    ExchangeableDisc& drive = *source;
    CddaFileSystem fileSystem(tableOfContentsPlist(sessions), std::move(tracks), std::move(source));
    // Declared after the file system and the folder, so it is destroyed before them: unmounted and
    // joined first, then the file system goes, and the folder last.
    ServedDisc served(fileSystem, mountPoint);
    ASSERT_TRUE(isMounted(mountPoint));

    const InspectorDiscSource disc = readDisc(fileUrlFromPathBytes(QFile::encodeName(mountPoint)));
    ASSERT_EQ(disc.tracks.size(), 2);
    const QUrl work = QUrl::fromLocalFile(folder.path() + "/Tonwick-CD-1/");
    const QUrl copy = QUrl::fromLocalFile(folder.path() + "/Tonwick-CD-1/track.aiff");
    copyDiscTrack({}, disc, work, copy, disc.tracks[0], [](double) {});
    // 54 + 352800 = 352854 bytes. A complete copy here shows that the later failure comes from the
    // exchange and not from the setup.
    EXPECT_EQ(QFileInfo(copy.toLocalFile()).size(), 54 + 150 * 2352);
    removeTemporaryItem(work);

    drive.exchanged = true;
    QFile table(mountPoint + "/.TOC.plist");
    // Either outcome will do: the table cannot be opened, or it opens and yields nothing.
    EXPECT_FALSE(table.open(QIODevice::ReadOnly) && !table.readAll().isEmpty());
    try {
        copyDiscTrack({}, disc, work, copy, disc.tracks[1], [](double) {});
        // Does not leave the test, so the work folder is still removed below.
        ADD_FAILURE() << "the track of the disc that went was copied";
    } catch (const UserFacingError& error) {
        EXPECT_STREQ(error.what(), "Insert the original CD.");
    }
    removeTemporaryItem(work);
    // The drive reports a change once; the disc stays gone.
    QFile track(mountPoint + "/1 Audio Track.aiff");
    EXPECT_FALSE(track.open(QIODevice::ReadOnly));
    EXPECT_FALSE(availableDiscs().contains(disc));
}

} // namespace
} // namespace tonwick
