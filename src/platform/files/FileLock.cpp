/*
 * Takes a flock without waiting and ties it to an open descriptor: both public entries differ only
 * in whether the file may be created, and the object returned owns the descriptor and with it the
 * lock.
 */
#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace tonwick {

std::optional<FileLock> FileLock::tryLock(const QByteArray& path) {
    return tryLock(path, O_CREAT);
}

std::optional<FileLock> FileLock::tryLockExisting(const QByteArray& path) {
    return tryLock(path, 0);
}

std::optional<FileLock> FileLock::tryLock(const QByteArray& path, int openFlags) {
    FileDescriptor file(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | openFlags, 0600));
    if (!file.isOpen())
        throwFileError("cannot open the lock file", path, errno);
    int result;
    while ((result = ::flock(file.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        throwFileError("cannot lock the file", path, errno);
    }
    return FileLock(std::move(file));
}

FileLock::~FileLock() {
    // A moved-from lock has no open descriptor and unlocks nothing. The explicit unlock frees the
    // lock even while a forked child still holds a copy of the descriptor.
    if (file_.isOpen())
        ::flock(file_.get(), LOCK_UN);
}

} // namespace tonwick
