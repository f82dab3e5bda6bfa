#include "platform/discs/DiscMounts.h"

#include "platform/discs/DiscFolderName.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/work/BoundedProgram.h"

#include <string>

namespace tonwick {
namespace {

// Enough for any reasonable set of discs with one name; beyond it something else is filling the folder.
constexpr int maximumNameAttempts = 99;

std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// What a program said last on its standard error, without the helper's name before it.
std::string lastErrorLine(const QByteArray& errors) {
    QList<QByteArray> lines = errors.trimmed().split('\n');
    QByteArray line = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    if (line.startsWith("tonwick-cddafs: "))
        line.remove(0, 16);
    return line.toStdString();
}

// Runs a program within the time limit; throws DiscMountError starting with `failure` when it cannot be
// started, does not end in time or fails, with its own last words as the reason where it has some.
BoundedProgramRun runOrThrow(const DiscMounts::Programs& programs, const QByteArray& program,
                             const std::vector<std::string>& arguments, const std::string& failure,
                             std::stop_token stop = {}) {
    BoundedProgramRun run;
    try {
        run = runBoundedProgram(program, arguments, programs.timeLimit, std::move(stop));
    } catch (const std::exception& error) {
        throw DiscMountError(failure + ": " + error.what(), error.what());
    }
    if (run.succeeded)
        return run;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(programs.timeLimit).count();
    std::string reason =
        run.ended ? text(program) + " did not finish within " + std::to_string(seconds) + " seconds"
                  : lastErrorLine(run.errors);
    if (reason.empty())
        reason = text(program) + " failed";
    throw DiscMountError(failure + ": " + reason, reason);
}

} // namespace

DiscMounts::DiscMounts(Programs programs, QByteArray discsFolder, MountTable table)
    : programs_(std::move(programs))
    , discsFolder_(std::move(discsFolder))
    , table_(std::move(table)) {}

std::vector<DiscMountError> DiscMounts::start() {
    std::vector<DiscMountError> problems;
    const QByteArray prefix = discsFolder_ + '/';
    try {
        createFolder(discsFolder_, FolderAccess::privateToUser);
        // Beside the discs folder, which holds nothing but mount folders.
        lock_ = FileLock::tryLock(discsFolder_ + ".lock");
        if (!lock_)
            return problems;
        for (const MountedVolume& volume : table_.volumes()) {
            if (!isAudioCDVolume(volume) || !volume.mountPoint.startsWith(prefix))
                continue;
            try {
                unmountFolder(volume.mountPoint);
            } catch (const DiscMountError& error) {
                problems.push_back(error);
            }
        }
        for (const QByteArray& name : listFolder(discsFolder_)) {
            const QByteArray path = prefix + name;
            const std::optional<FileStatus> status = readEntryStatus(path);
            if (status && status->isFolder())
                removeEmptyFolder(path);
        }
    } catch (const std::exception& error) {
        problems.emplace_back("cannot clean up " + text(discsFolder_) + ": " + error.what());
    }
    return problems;
}

std::optional<QByteArray> DiscMounts::mount(const QByteArray& deviceNode, std::stop_token stop) {
    if (const auto found = mounted_.find(deviceNode); found != mounted_.end()) {
        if (isLive(found->second))
            return std::nullopt;
        // The helper has gone (a crash, or someone unmounted it): its folder goes and the drive is mounted
        // afresh.
        const QByteArray folder = found->second.folder;
        mounted_.erase(found);
        clearFailedMount(folder);
    }
    const QString name = volumeName(deviceNode, stop);
    const QByteArray folder = createMountFolder(name);
    const std::string failure = "cannot mount the audio CD in " + text(deviceNode) + " at " + text(folder);
    try {
        runOrThrow(programs_, programs_.helper, {"--", text(deviceNode), text(folder)}, failure, stop);
    } catch (const DiscMountError&) {
        clearFailedMount(folder);
        throw;
    }
    std::optional<MountedVolume> volume;
    try {
        volume = topMountAt(folder);
    } catch (const std::exception& error) {
        clearFailedMount(folder);
        throw DiscMountError(failure + ": " + error.what(), error.what());
    }
    if (!volume) {
        clearFailedMount(folder);
        throw DiscMountError(failure + ": the helper mounted nothing", "the helper mounted nothing");
    }
    mounted_.emplace(deviceNode, OwnMount{folder, volume->mountID, volume->source});
    return folder;
}

std::optional<QByteArray> DiscMounts::unmount(const QByteArray& deviceNode) {
    const auto found = mounted_.find(deviceNode);
    if (found == mounted_.end())
        return std::nullopt;
    const OwnMount mount = found->second;
    mounted_.erase(found);
    std::optional<MountedVolume> top;
    bool ours = false;
    try {
        top = topMountAt(mount.folder);
        ours = top && top->mountID == mount.mountID && top->source == mount.source;
        if (!ours && isLive(mount))
            throw DiscMountError("cannot unmount " + text(mount.folder) + ": another mount covers it");
    } catch (const DiscMountError&) {
        throw;
    } catch (const std::exception& error) {
        throw DiscMountError("cannot unmount " + text(mount.folder) + ": " + error.what());
    }
    if (ours)
        unmountFolder(mount.folder);
    else if (!top)
        clearFailedMount(mount.folder);
    return mount.folder;
}

QString DiscMounts::volumeName(const QByteArray& deviceNode, std::stop_token stop) const {
    QByteArray output = runOrThrow(programs_, programs_.helper, {"--volume-name", "--", text(deviceNode)},
                                   "cannot read the audio CD in " + text(deviceNode), std::move(stop))
                            .output;
    if (output.endsWith('\n'))
        output.chop(1);
    return QString::fromUtf8(output);
}

QByteArray DiscMounts::createMountFolder(const QString& volumeName) const {
    try {
        createFolder(discsFolder_, FolderAccess::privateToUser);
        const QString name = discFolderName(volumeName);
        for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
            const QByteArray path = discsFolder_ + '/' + discFolderCandidate(name, attempt).toUtf8();
            if (createNewPrivateFolder(path))
                return path;
        }
    } catch (const std::exception& error) {
        throw DiscMountError(std::string("cannot make a folder for a disc: ") + error.what(), error.what());
    }
    throw DiscMountError("cannot make a folder for a disc: " + text(discsFolder_) +
                         " is full of folders named " + volumeName.toStdString());
}

std::optional<MountedVolume> DiscMounts::topMountAt(const QByteArray& folder) const {
    std::optional<MountedVolume> top;
    // Later entries are mounted over earlier ones at the same place.
    for (const MountedVolume& volume : table_.volumes())
        if (volume.mountPoint == folder)
            top = volume;
    if (top && !isAudioCDVolume(*top))
        return std::nullopt;
    return top;
}

bool DiscMounts::isLive(const OwnMount& mount) const {
    try {
        for (const MountedVolume& volume : table_.volumes())
            if (volume.mountID == mount.mountID && volume.mountPoint == mount.folder &&
                volume.source == mount.source && isAudioCDVolume(volume))
                return true;
    } catch (const std::exception&) {
        // A table that cannot be read counts the mount as there, so nothing is mounted twice.
        return true;
    }
    return false;
}

void DiscMounts::unmountFolder(const QByteArray& folder) const {
    // Lazily: a track still open (a copy under way as the disc is ejected) must not keep the folder mounted.
    runOrThrow(programs_, programs_.fusermount, {"-u", "-z", "--", text(folder)},
               "cannot unmount " + text(folder));
    try {
        removeEmptyFolder(folder);
    } catch (const std::exception& error) {
        throw DiscMountError("cannot unmount " + text(folder) + ": " + error.what());
    }
}

void DiscMounts::clearFailedMount(const QByteArray& folder) const {
    try {
        if (topMountAt(folder))
            unmountFolder(folder);
        else if (pathExists(folder))
            removeEmptyFolder(folder);
    } catch (const std::exception&) {
        // The folder is ours and, without a mount, empty: what is left is reported by the next clean-up.
    }
}

} // namespace tonwick
