#pragma once
// An exclusive advisory lock (flock) on a lock file, held while the object lives. Locks of other processes
// and of other open files of this one exclude each other.

#include "platform/files/LocalFile.h"

#include <QByteArray>

#include <optional>

namespace tonwick {

class FileLock {
public:
    // Opens the lock file for reading and writing, creating it with mode 0600 when missing and never through
    // a symbolic link, and takes the lock without waiting. None when someone else holds it; throws
    // std::filesystem::filesystem_error when the file cannot be opened or locked.
    static std::optional<FileLock> tryLock(const QByteArray& path);
    // The same for a lock file that must exist already: a missing one is a filesystem_error, and is never
    // created, so that the lock of a file another holder has just removed cannot be taken.
    static std::optional<FileLock> tryLockExisting(const QByteArray& path);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;
    // Unlocks and closes the file; the file itself stays.
    ~FileLock();

private:
    static std::optional<FileLock> tryLock(const QByteArray& path, int openFlags);

    explicit FileLock(FileDescriptor file)
        : file_(std::move(file)) {}

    FileDescriptor file_;
};

} // namespace tonwick
