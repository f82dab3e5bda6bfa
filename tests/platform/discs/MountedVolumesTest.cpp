/*
 * Checks that mounts and unmounts in the process's mount table are reported as signals, and how
 * two readings of the table are compared. The first test mounts a real tmpfs, and is skipped where
 * that is not allowed, while the comparison test works on made-up tables. Because the real table
 * belongs to the whole system, signals are filtered by mount point before they are counted.
 */
#include "platform/discs/MountedVolumes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <system_error>

namespace tonwick {
namespace {

// True only if the tool ran to a normal end with exit code 0 within ten seconds. A tool that is
// not found fails to start and gives false as well.
bool runTool(const QString& name, const QStringList& arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(name), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A small tmpfs mounted at a folder for the life of the object.
class ScratchMount {
public:
    // mountPoint_ must stay declared before mounted_: members are initialised in declaration
    // order, and the mount command reads the path.
    explicit ScratchMount(QString mountPoint)
        : mountPoint_(std::move(mountPoint))
        , mounted_(runTool("mount", {"-t", "tmpfs", "-o", "size=64k", "tonwick-test", mountPoint_})) {}
    ~ScratchMount() { unmount(); }

    bool isMounted() const { return mounted_; }
    // Returns true when nothing is mounted, so it can be called again. After a failed umount
    // mounted_ stays true and the destructor tries once more.
    bool unmount() {
        if (mounted_ && runTool("umount", {mountPoint_}))
            mounted_ = false;
        return !mounted_;
    }

private:
    QString mountPoint_;
    bool mounted_;
};

// The signalled volumes whose mount point is the given one; other processes may mount meanwhile.
QList<MountedVolume> signalledAt(const QSignalSpy& spy, const QByteArray& mountPoint) {
    QList<MountedVolume> volumes;
    for (const QList<QVariant>& arguments : spy) {
        const auto volume = arguments.front().value<MountedVolume>();
        if (volume.mountPoint == mountPoint)
            volumes.append(volume);
    }
    return volumes;
}

TEST(MountedVolumes, SignalsMountsAndUnmountsOfTheProcesssTable) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Scratch Disc";
    ASSERT_TRUE(QDir().mkpath(path));
    const QByteArray mountPoint = QFile::encodeName(path);

    // Created before the mount, so that the mount is a change to the table and not part of its
    // first reading.
    MountedVolumes volumes;
    QSignalSpy mounted(&volumes, &MountedVolumes::volumeMounted);
    QSignalSpy unmounted(&volumes, &MountedVolumes::volumeUnmounted);
    // Declared after the temporary folder and so destroyed before it, which unmounts the tmpfs
    // before the folder is removed.
    ScratchMount scratch(path);
    if (!scratch.isMounted())
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs";

    // qWaitFor runs the event loop while it waits, which lets the change be noticed and signalled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signalledAt(mounted, mountPoint).isEmpty(); }, 10000));
    const MountedVolume volume = signalledAt(mounted, mountPoint).front();
    EXPECT_EQ(volume.fileSystemType, "tmpfs");
    EXPECT_EQ(volume.source, "tonwick-test");
    EXPECT_TRUE(signalledAt(unmounted, mountPoint).isEmpty());

    ASSERT_TRUE(scratch.unmount());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signalledAt(unmounted, mountPoint).isEmpty(); }, 10000));
    EXPECT_EQ(signalledAt(unmounted, mountPoint), QList<MountedVolume>{volume});
    EXPECT_EQ(signalledAt(mounted, mountPoint).size(), 1);
}

TEST(MountedVolumes, ChangesAreToldByEveryValueSinceMountIDsAreReusedAtOnce) {
    const MountedVolume root{21, "/", "ext4", "/dev/sda1"};
    // Shares ID 530 with the scratch mount below, as when one is unmounted and the other mounted
    // between two readings. Comparing IDs alone would report neither.
    const MountedVolume disc{530, "/run/user/0/Tonwick/Discs/Audio CD", "fuse.cddafs", "/dev/sr0"};
    const MountedVolume scratch{530, "/tmp/Scratch", "tmpfs", "tonwick-test"};
    const MountedVolume usb{531, "/media/usb", "vfat", "/dev/sdb1"};

    const MountTableChanges reused = mountTableChanges({root, disc}, {root, scratch, usb});
    EXPECT_EQ(reused.unmounted, QList<MountedVolume>{disc});
    EXPECT_EQ(reused.mounted, (QList<MountedVolume>{scratch, usb}));

    // The same volumes in another order are no change.
    const MountTableChanges none = mountTableChanges({root, disc}, {disc, root});
    EXPECT_TRUE(none.unmounted.isEmpty());
    EXPECT_TRUE(none.mounted.isEmpty());
}

TEST(MountedVolumes, ATableThatCannotBeOpenedIsAnError) {
    QTemporaryDir folder;
    EXPECT_THROW(MountedVolumes(MountTable(QFile::encodeName(folder.path() + "/mountinfo"))),
                 std::system_error);
}

} // namespace
} // namespace tonwick
