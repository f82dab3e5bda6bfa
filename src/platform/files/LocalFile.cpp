/*
 * Wraps POSIX file calls in owning types and in functions that turn failures into exceptions with
 * the operation, path and error number. Reads and writes repeat after an interrupting signal and
 * carry on after a partial transfer where the whole is wanted. Atomic writes build on this: a
 * temporary file is filled beside its target, flushed and renamed over it, and is deleted by its
 * destructor if that doesn't succeed.
 */
#include "platform/files/LocalFile.h"

#include "platform/files/LocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace tonwick {

// Callers pass errno by value, so it no longer matters if building the strings here changes it.
void throwFileError(std::string_view operation, const QByteArray& path, int error) {
    throw std::filesystem::filesystem_error(std::string(operation), path.toStdString(),
                                            std::error_code(error, std::generic_category()));
}

namespace {

// "<folder>/<prefix>XXXXXX" with the Xs replaced, created exclusively.
UnlinkedFile createUniqueFile(const QByteArray& folder, const QByteArray& prefix) {
    QByteArray path = childPath(folder, prefix) + "XXXXXX";
    // mkostemp writes the chosen characters into the array itself, so afterwards path holds the
    // real name. The file has mode 0600.
    FileDescriptor file(::mkostemp(path.data(), O_CLOEXEC));
    if (!file.isOpen())
        throwFileError("cannot create a temporary file", path, errno);
    return {std::move(file), std::move(path)};
}

// No final link followed, and no wait for a writer: a FIFO opens at once and is then refused.
constexpr int regularFileFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Reads an open file into `bytes` when it is a regular file of at most maximumSize bytes; otherwise, or when
// a read fails, gives the error number that says why.
int readBoundedRegularFile(const FileDescriptor& file, qint64 maximumSize, QByteArray& bytes) {
    struct stat status {};
    // The open descriptor is examined, not the path, so the checks apply to the very file that is
    // read below.
    if (::fstat(file.get(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    if (status.st_size > maximumSize)
        return EFBIG;
    // One byte more than the size tells at once whether the file grew since fstat.
    const auto cap = static_cast<qsizetype>(maximumSize);
    // For a 100-byte file the buffer has 101 bytes: one read fills 100, the next finds the end in
    // the spare byte and the loop stops without growing the buffer.
    bytes = QByteArray(static_cast<qsizetype>(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer means the file has grown. With a limit of 150 and a size of 100 at fstat,
        // the buffer goes from 101 to min(202, 151) = 151 bytes; if that fills too, the file is
        // over the limit. A file of exactly 150 bytes still passes.
        if (filled == bytes.size()) {
            if (bytes.size() > cap)
                return EFBIG;
            bytes.resize(std::min(bytes.size() * 2, cap + 1));
        }
        const ssize_t count =
            ::read(file.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return 0;
}

} // namespace

// The source is left with -1, so exactly one object closes the descriptor.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// A close error is lost here; code that has written data and must know of it calls close(path)
// first.
FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void FileDescriptor::close(const QByteArray& path) {
    // Cleared before closing, so that the destructor doesn't close the number again after a throw.
    const int descriptor = std::exchange(descriptor_, -1);
    // The descriptor is released even when close fails; retrying could close a reused number.
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR)
        throwFileError("cannot write the file", path, errno);
}

FileDescriptor openForReading(const QByteArray& path) {
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        throwFileError("cannot open the file", path, errno);
    return file;
}

FileDescriptor createNewFile(const QByteArray& path) {
    // O_EXCL makes this fail when the name exists, even as a dangling symbolic link, so an
    // existing file isn't opened or truncated.
    FileDescriptor file(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.isOpen())
        throwFileError("cannot create the file", path, errno);
    return file;
}

Pipe openPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// The result is ignored: when the kernel refuses the size, the pipe keeps the buffer it has.
void enlargePipeBuffer(int descriptor, int bytes) {
    ::fcntl(descriptor, F_SETPIPE_SZ, bytes);
}

// May return less than asked for; 0 means the end of the input, provided size isn't 0. The name
// serves only the error text.
std::size_t readSome(int descriptor, char* buffer, std::size_t size, const QByteArray& name) {
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            throwFileError("cannot read", name, errno);
    }
}

// A result below size means that the input ended early, which is not an error here; the caller has
// to compare.
std::size_t readFully(int descriptor, char* buffer, std::size_t size, const QByteArray& name) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t count = readSome(descriptor, buffer + filled, size - filled, name);
        if (count == 0)
            break;
        filled += count;
    }
    return filled;
}

// Reads until the end without asking for the size, because files under /proc, such as the mount
// table, report a size of 0. On a pipe it waits until the writers have closed their ends.
QByteArray readAll(int descriptor, const QByteArray& name) {
    QByteArray bytes;
    char buffer[65536];
    while (const std::size_t count = readSome(descriptor, buffer, sizeof buffer, name))
        bytes.append(buffer, static_cast<qsizetype>(count));
    return bytes;
}

QByteArray readFile(const QByteArray& path) {
    // The temporary descriptor lives until the end of the full expression, so the file is closed
    // only after readAll returns.
    return readAll(openForReading(path).get(), path);
}

std::optional<QByteArray> readRegularFileIfPresent(const QByteArray& path, qint64 maximumSize) {
    const FileDescriptor file(::open(path.constData(), regularFileFlags));
    if (!file.isOpen()) {
        // Only a missing file counts as absent. A final symbolic link fails to open with ELOOP and
        // is thrown like other errors.
        if (errno == ENOENT)
            return std::nullopt;
        throwFileError("cannot open the file", path, errno);
    }
    QByteArray bytes;
    if (const int error = readBoundedRegularFile(file, maximumSize, bytes))
        throwFileError("cannot read the file", path, error);
    return bytes;
}

std::optional<QByteArray> readRegularFileAt(const FileDescriptor& folder, const QByteArray& name,
                                            qint64 maximumSize) {
    const FileDescriptor file(::openat(folder.get(), name.constData(), regularFileFlags));
    QByteArray bytes;
    // Missing, unreadable, not a regular file and too large all give the same empty result;
    // callers that need the reason use the path-based function above.
    if (!file.isOpen() || readBoundedRegularFile(file, maximumSize, bytes) != 0)
        return std::nullopt;
    return bytes;
}

// Uses pread, so the descriptor's own offset neither matters nor moves. The size is taken once:
// bytes appended later are left out, and a file that shrinks meanwhile gives a shorter result.
QByteArray readFromStart(int descriptor, const QByteArray& name) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throwFileError("cannot read", name, errno);
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::pread(descriptor, bytes.data() + filled,
                                      static_cast<size_t>(bytes.size() - filled), static_cast<off_t>(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot read", name, errno);
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

// A write may take only part of the bytes, so the loop goes on from where it ended. After a throw,
// part of the bytes may already be written.
void writeAll(int descriptor, QByteArrayView bytes, const QByteArray& name) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(descriptor, bytes.data() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot write the file", name, errno);
        }
        written += count;
    }
}

TemporaryFile TemporaryFile::create(const QByteArray& folder, const QByteArray& prefix) {
    UnlinkedFile created = createUniqueFile(folder, prefix);
    return TemporaryFile(std::move(created.file), std::move(created.path));
}

// The source's path is emptied, so its destructor doesn't delete the file that now belongs to this
// object.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::move(other.file_))
    , path_(std::exchange(other.path_, {})) {}

TemporaryFile::~TemporaryFile() {
    // Closes the file first. The path is still set only if replace() didn't finish, and then the
    // file is deleted.
    file_ = FileDescriptor();
    if (!path_.isEmpty())
        ::unlink(path_.constData());
}

void TemporaryFile::replace(const QByteArray& target) {
    // Flushed before the rename, so that after a crash the target's name doesn't stand for data
    // that never reached the disk.
    if (::fsync(file_.get()) != 0)
        throwFileError("cannot flush the file", path_, errno);
    // Closing here rather than in the destructor brings up late write errors while the old target
    // is still untouched.
    file_.close(path_);
    // Atomic, but only within one file system, so the temporary file must be on the target's.
    if (::rename(path_.constData(), target.constData()) != 0)
        throwFileError("cannot replace the file", target, errno);
    // Cleared only after the rename; a throw before this leaves the path set and the destructor
    // removes the file.
    path_.clear();
}

// The file has no name once this returns: its space is freed when the last descriptor closes, and
// the returned path can't be used to open it.
UnlinkedFile createUnlinkedTemporaryFile(const QByteArray& folder, const QByteArray& prefix) {
    UnlinkedFile created = createUniqueFile(folder, prefix);
    if (::unlink(created.path.constData()) != 0)
        throwFileError("cannot remove the temporary file", created.path, errno);
    return created;
}

void writeFileAtomically(const QByteArray& path, QByteArrayView bytes) {
    // A hidden name with the target's name and a suffix: a write cut short never looks like the file itself.
    TemporaryFile temporary = TemporaryFile::create(parentPath(path), '.' + lastComponent(path) + '.');
    // Bytes go to the temporary file only, so a failure up to the rename leaves the old target as
    // it was. The new file has the temporary one's mode 0600, not that of the file it replaces.
    writeAll(temporary.descriptor(), bytes, temporary.path());
    temporary.replace(path);
}

// Undoes the naming in writeFileAtomically. ".cover.jpg.aB3xY9" has 17 characters: the one at 17 -
// 6 - 1 = 10 is the second dot of the pattern, and mid(1, 17 - 6 - 2) gives the 9 characters
// "cover.jpg".
std::optional<QByteArray> atomicWriteTarget(const QByteArray& name) {
    constexpr qsizetype suffixSize = 6;
    // "." + a target of at least one character + "." + the suffix mkostemp made.
    if (name.size() < 3 + suffixSize || !name.startsWith('.') || name[name.size() - suffixSize - 1] != '.')
        return std::nullopt;
    for (const char c : name.right(suffixSize)) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    }
    return name.mid(1, name.size() - suffixSize - 2);
}

void removeRegularFileAt(const FileDescriptor& folder, const QByteArray& name, Timestamp modifiedBefore) {
    struct stat status {};
    // A symbolic link is examined itself, not its target, and is then left alone as not being a
    // regular file. A name that is missing here is an error, while one that vanishes before the
    // unlink below is not.
    if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        throwFileError("cannot read the attributes of", name, errno);
    const Timestamp modified = Timestamp::fromUnixSeconds(static_cast<double>(status.st_mtim.tv_sec) +
                                                          static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
    // A file modified exactly at the given time stays.
    if (!S_ISREG(status.st_mode) || !(modified < modifiedBefore))
        return;
    if (::unlinkat(folder.get(), name.constData(), 0) != 0 && errno != ENOENT)
        throwFileError("cannot remove the file", name, errno);
}

// A missing file counts as removed. For a symbolic link the link goes and its target stays.
void removeFile(const QByteArray& path) {
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        throwFileError("cannot remove the file", path, errno);
}

} // namespace tonwick
