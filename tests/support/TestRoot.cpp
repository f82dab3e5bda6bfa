#include "support/TestRoot.h"

#include "platform/discs/MountTable.h"
#include "platform/files/FileLock.h"
#include "platform/files/LocalFolder.h"
#include "platform/work/ChildProcess.h"

#include <QFile>

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace tonwick::test {
namespace {

const QByteArray rootsFolder = "/tmp";
const QByteArray rootPrefix = "tonwick-test-";
const QByteArray lockName = "owner.lock";

// The lock on this process's root, held until the process ends.
std::optional<FileLock> ownRootLock;

// Detaches the mount at once, whether its helper still serves it or is gone; runs before the Qt
// application object exists, so without QProcess.
void detachMount(const QByteArray& mountPoint) {
    ChildProcess fusermount =
        ChildProcess::spawn("/usr/bin/fusermount3", {"-u", "-z", "-q", "--", mountPoint.toStdString()},
                            STDERR_FILENO, STDERR_FILENO);
    fusermount.waitUntilExited();
    fusermount.reap();
}

} // namespace

QString createTestRoot() {
    std::string pattern = (rootsFolder + '/' + rootPrefix + "XXXXXX").toStdString();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test root folder");
    const QByteArray root = QByteArray::fromStdString(pattern);
    // Locked under another name first, so that the lock file is never seen unlocked while we run.
    const QByteArray starting = root + '/' + lockName + ".new";
    ownRootLock = FileLock::tryLock(starting);
    if (!ownRootLock)
        throw std::runtime_error("cannot lock the test root folder " + pattern);
    moveEntry(starting, root + '/' + lockName);
    return QFile::decodeName(root);
}

QString removeTestRoot(const QString& root) {
    try {
        for (const QByteArray& mountPoint : mountsBelow(root))
            detachMount(mountPoint);
        removeFolderTree(QFile::encodeName(root));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

void removeAbandonedTestRoots() {
    QList<QByteArray> names;
    try {
        names = listFolder(rootsFolder);
    } catch (const std::exception&) {
        return;
    }
    for (const QByteArray& name : names) {
        if (!name.startsWith(rootPrefix))
            continue;
        const QByteArray root = rootsFolder + '/' + name;
        try {
            // A root without the lock file is one whose process is starting or removing it, or one that keeps
            // no lock; the lock file is never created here, which would take the lock of a root whose process
            // has just removed the file on its way out.
            const std::optional<FileLock> abandoned = FileLock::tryLockExisting(root + '/' + lockName);
            if (abandoned)
                removeTestRoot(QFile::decodeName(root));
        } catch (const std::exception&) {
            // No lock file, or another process is clearing the same root.
        }
    }
}

QList<QByteArray> mountsBelow(const QString& folder) {
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    QList<QByteArray> found;
    for (const MountedVolume& volume : MountTable().volumes())
        if (volume.mountPoint.startsWith(prefix))
            found.append(volume.mountPoint);
    return found;
}

} // namespace tonwick::test
