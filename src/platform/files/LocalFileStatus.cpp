/*
 * Answers questions about a path by asking the kernel on each call and keeping nothing between
 * calls. The stat family of calls feeds one converter, statusOf, which builds kind, stamp and
 * ownership together. The readers differ in two ways: whether a final symbolic link is followed,
 * and whether a missing entry throws or gives an empty optional. The remaining functions reduce a
 * single system or library call to a yes, a no or a path.
 */
#include "platform/files/LocalFileStatus.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tonwick {
namespace {

// symbolicLink can come only from the lstat and AT_SYMLINK_NOFOLLOW readers, since stat reports
// what a link leads to. FIFOs, sockets and devices fall through to other.
FileStatus::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileStatus::Kind::regularFile;
    if (S_ISDIR(mode))
        return FileStatus::Kind::folder;
    if (S_ISLNK(mode))
        return FileStatus::Kind::symbolicLink;
    return FileStatus::Kind::other;
}

// One reckoning for every stamp, so that stamps of one unchanged file always compare equal. Offsetting the
// whole seconds first keeps sub-microsecond precision in the double.
FileStatus statusOf(const struct stat& status) {
    const auto referenceSeconds = static_cast<qint64>(Timestamp::referenceDateUnixSeconds);
    // The nanoseconds are added as a fraction: a tv_nsec of 250000000 adds 0.25 to the offset
    // seconds.
    const Timestamp modified{static_cast<double>(status.st_mtim.tv_sec - referenceSeconds) +
                             static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
    return {kindOf(status.st_mode),
            {static_cast<qint64>(status.st_size), modified},
            status.st_uid == ::geteuid()};
}

} // namespace

FileStatus readFileStatus(const QString& path) {
    return readFileStatus(QFile::encodeName(path));
}

FileStatus readFileStatus(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        throwFileError("cannot read the file's attributes", path, errno);
    return statusOf(status);
}

std::optional<FileStatus> readEntryStatus(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throwFileError("cannot read the entry's attributes", path, errno);
    }
    return statusOf(status);
}

std::optional<FileStatus> readEntryStatusAt(const FileDescriptor& folder, const QByteArray& folderPath,
                                            const QByteArray& name) {
    struct stat status {};
    if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throwFileError("cannot read the entry's attributes", childPath(folderPath, name), errno);
    }
    return statusOf(status);
}

// A link is followed here, so one whose target is missing counts as absent, although
// readEntryStatus still reports the link itself.
bool pathExists(const QByteArray& path) {
    return !path.isEmpty() && ::access(path.constData(), F_OK) == 0;
}

std::optional<bool> isOnReadOnlyVolume(const QByteArray& path) {
    struct statvfs volume {};
    if (::statvfs(path.constData(), &volume) != 0)
        return std::nullopt;
    return (volume.f_flag & ST_RDONLY) != 0;
}

bool canChangeFolder(const QByteArray& path) {
    // Effective ids, as the kernel checks them when the entries are made.
    return !path.isEmpty() && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool pathIsReadable(const QByteArray& path) {
    return !path.isEmpty() && ::access(path.constData(), R_OK) == 0;
}

std::optional<QByteArray> resolvedPath(const QByteArray& path) {
    std::error_code error;
    // With /link leading to /data and no entry "new" there, "/link/new/file" becomes
    // "/data/new/file". The error_code overload turns a failed lookup into an empty result instead
    // of an exception.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path.toStdString(), error);
    if (error)
        return std::nullopt;
    return QByteArray::fromStdString(resolved.native());
}

} // namespace tonwick
