/*
 * Keeps the map from drive to mount folder and runs the external programs that change the real
 * mounts, blocking until each exits. Mounting asks the helper for the disc's name, makes a new
 * folder from it, runs the helper on that folder and records the pair only on success. Unmounting
 * drops the record first, then runs fusermount and removes the folder. Failures of these steps
 * leave as DiscMountError, except in the stale clean-up, which collects them.
 */
#include "platform/DiscMounts.h"

#include "platform/ChildProcess.h"
#include "platform/DiscFolderName.h"
#include "platform/LocalFile.h"
#include "platform/LocalFileStatus.h"
#include "platform/LocalFolder.h"
#include "platform/MountTable.h"

#include <unistd.h>

#include <string>

namespace tonwick {
namespace {

// Enough for any reasonable set of discs with one name; beyond it something else is filling the folder.
constexpr int maximumNameAttempts = 99;

std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Runs the program to its end, its standard error shared with ours; true when it exited with status 0.
bool runProgram(const QByteArray& program, const std::vector<std::string>& arguments,
                QByteArray* output = nullptr) {
    Pipe pipe;
    if (output)
        pipe = openPipe();
    // Without an output buffer, the child's standard output joins our standard error.
    ChildProcess child = ChildProcess::spawn(text(program), arguments,
                                             output ? pipe.writeEnd.get() : STDERR_FILENO, STDERR_FILENO);
    if (output) {
        // Our copy of the write end must close before the read, or the end of the data would never
        // come. Reading precedes waiting, because a child that fills the pipe blocks until someone
        // reads. If the read throws, the destructor of child terminates and reaps it.
        pipe.writeEnd = FileDescriptor();
        *output = readAll(pipe.readEnd.get(), program);
    }
    const bool succeeded = child.waitUntilExited();
    child.reap();
    return succeeded;
}

// The folder made for a mount that failed; it is ours and empty, so removing it can only fail in ways that
// leave nothing to do.
void removeUnusedFolder(const QByteArray& folder) {
    // An exception from here would replace the mount error that the caller is about to throw.
    try {
        removeEmptyFolder(folder);
    } catch (const std::exception&) {
    }
}

} // namespace

DiscMounts::DiscMounts(Programs programs, QByteArray discsFolder)
    : programs_(std::move(programs))
    , discsFolder_(std::move(discsFolder)) {}

std::vector<DiscMountError> DiscMounts::removeStaleMounts() {
    std::vector<DiscMountError> problems;
    // The slash keeps siblings out: for a discs folder /run/a/Discs, a mount at /run/a/Discs2/Live
    // does not match.
    const QByteArray prefix = discsFolder_ + '/';
    try {
        for (const MountedVolume& volume : MountTable().volumes()) {
            if (!isAudioCDVolume(volume) || !volume.mountPoint.startsWith(prefix))
                continue;
            try {
                unmountFolder(volume.mountPoint);
            } catch (const DiscMountError& error) {
                problems.push_back(error);
            }
        }
        // A missing folder is normal before the first mount, since createMountFolder() is what
        // makes it.
        if (!pathExists(discsFolder_))
            return problems;
        for (const QByteArray& name : listFolder(discsFolder_)) {
            const QByteArray path = prefix + name;
            const std::optional<FileStatus> status = readEntryStatus(path);
            if (status && status->isFolder())
                removeEmptyFolder(path);
        }
    } catch (const std::exception& error) {
        // Failures outside the unmount step, such as removing a folder, end the pass here;
        // problems noted earlier are still returned.
        problems.emplace_back("cannot clean up " + text(discsFolder_) + ": " + error.what());
    }
    return problems;
}

std::optional<QByteArray> DiscMounts::mount(const QByteArray& deviceNode) {
    if (mounted_.contains(deviceNode))
        return std::nullopt;
    // Read before the folder is made, so a disc that cannot be read leaves nothing to remove.
    const QString name = volumeName(deviceNode);
    const QByteArray folder = createMountFolder(name);
    bool mounted = false;
    try {
        // Exit status 0 counts as mounted, and runProgram() waits for it, so the helper has to
        // return once the disc is mounted rather than stay in the foreground.
        mounted = runProgram(programs_.helper, {"--", text(deviceNode), text(folder)});
    } catch (const std::exception& error) {
        removeUnusedFolder(folder);
        throw DiscMountError("cannot mount the audio CD in " + text(deviceNode) + ": " + error.what());
    }
    if (!mounted) {
        removeUnusedFolder(folder);
        throw DiscMountError("cannot mount the audio CD in " + text(deviceNode) + " at " + text(folder) +
                             ": " + text(programs_.helper) + " failed");
    }
    mounted_.emplace(deviceNode, folder);
    return folder;
}

std::optional<QByteArray> DiscMounts::unmount(const QByteArray& deviceNode) {
    const auto found = mounted_.find(deviceNode);
    if (found == mounted_.end())
        return std::nullopt;
    // Copied before the erase destroys it. The entry goes before the unmount is tried, so after a
    // failure the drive can still take a new disc, under the next free name if the old folder
    // remains.
    const QByteArray folder = found->second;
    mounted_.erase(found);
    unmountFolder(folder);
    return folder;
}

QString DiscMounts::volumeName(const QByteArray& deviceNode) const {
    QByteArray output;
    try {
        if (runProgram(programs_.helper, {"--volume-name", "--", text(deviceNode)}, &output)) {
            // Drops one line end, so "Live\n" gives "Live"; other white space at the ends is left
            // to discFolderName(). A failed run skips this and reaches the throw below.
            if (output.endsWith('\n'))
                output.chop(1);
            return QString::fromUtf8(output);
        }
    } catch (const std::exception& error) {
        throw DiscMountError("cannot read the audio CD in " + text(deviceNode) + ": " + error.what());
    }
    throw DiscMountError("cannot read the audio CD in " + text(deviceNode) + ": " + text(programs_.helper) +
                         " failed");
}

QByteArray DiscMounts::createMountFolder(const QString& volumeName) const {
    try {
        createFolder(discsFolder_, FolderAccess::privateToUser);
        const QString name = discFolderName(volumeName);
        for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
            // With "Live" and "Live 2" taken, the third attempt makes "Live 3".
            const QByteArray path = discsFolder_ + '/' + discFolderCandidate(name, attempt).toUtf8();
            if (createNewPrivateFolder(path))
                return path;
        }
    } catch (const std::exception& error) {
        throw DiscMountError(std::string("cannot make a folder for a disc: ") + error.what());
    }
    throw DiscMountError("cannot make a folder for a disc: " + text(discsFolder_) +
                         " is full of folders named " + volumeName.toStdString());
}

void DiscMounts::unmountFolder(const QByteArray& folder) const {
    try {
        // Lazily: a track still open (a copy under way as the disc is ejected) must not keep the folder
        // mounted.
        if (!runProgram(programs_.fusermount, {"-u", "-z", "--", text(folder)}))
            throw DiscMountError("cannot unmount " + text(folder));
        // A lazy unmount detaches the folder at once, so it can be removed while files of the disc
        // are still open.
        removeEmptyFolder(folder);
    } catch (const DiscMountError&) {
        // DiscMountError is a std::exception too: without this clause the next one would wrap it
        // and say "cannot unmount" twice.
        throw;
    } catch (const std::exception& error) {
        throw DiscMountError("cannot unmount " + text(folder) + ": " + error.what());
    }
}

} // namespace tonwick
