#pragma once
// Every raw read and write of local files, and the one atomic write. Paths are the raw bytes the file system
// uses (see LocalPath.h); every descriptor is close-on-exec; failures throw std::filesystem::filesystem_error
// naming the operation, the path and the system's error.

#include "platform/Timestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string_view>

namespace tonwick {

[[noreturn]] void throwFileError(std::string_view operation, const QByteArray& path, int error);

// An open descriptor owned by one object and closed with it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

    // Closes now, so that an error a deferred write reports only on closing is not lost. Throws naming path.
    void close(const QByteArray& path);

private:
    int descriptor_ = -1;
};

FileDescriptor openForReading(const QByteArray& path);

// Creates an empty file where nothing is (mode 0600) and opens it for writing; anything at the path already
// is an error.
FileDescriptor createNewFile(const QByteArray& path);

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

Pipe openPipe();

// Asks for a pipe buffer of the given size; where it cannot be raised, the default buffer stays.
void enlargePipeBuffer(int descriptor, int bytes);

// Up to `size` bytes, retrying interrupted reads; 0 at the end. `name` names the file or pipe in errors.
std::size_t readSome(int descriptor, char* buffer, std::size_t size, const QByteArray& name);

// Reads until the buffer is full or the input ends; returns the count read.
std::size_t readFully(int descriptor, char* buffer, std::size_t size, const QByteArray& name);

// Everything up to the end of the input.
QByteArray readAll(int descriptor, const QByteArray& name);

QByteArray readFile(const QByteArray& path);

// The bytes of the regular file at `path`, opened as readRegularFileAt opens its entries, so a FIFO cannot
// hang the read. None when nothing is at the path; throws naming the path for a symbolic link, a folder, a
// FIFO or device, a file larger than maximumSize and a failed read.
std::optional<QByteArray> readRegularFileIfPresent(const QByteArray& path, qint64 maximumSize);

// The bytes of the entry `name` of an open folder when it is a regular file, no symbolic link and no larger
// than maximumSize; none for anything else and on any failure. Opened non-blocking, so a FIFO cannot hang.
std::optional<QByteArray> readRegularFileAt(const FileDescriptor& folder, const QByteArray& name,
                                            qint64 maximumSize);

// The whole content of an open file from its first byte, whatever its offset.
QByteArray readFromStart(int descriptor, const QByteArray& name);

// Writes every byte, retrying interrupted and short writes.
void writeAll(int descriptor, QByteArrayView bytes, const QByteArray& name);

// A new file with a unique name (mode 0600), removed when the object goes unless it was renamed into place.
class TemporaryFile {
public:
    // Creates "<folder>/<prefix>XXXXXX", the Xs replaced, exclusively.
    static TemporaryFile create(const QByteArray& folder, const QByteArray& prefix);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    int descriptor() const { return file_.get(); }
    const QByteArray& path() const { return path_; }

    // Flushes the bytes to the disk, closes the file and renames it over `target`; it is then no longer
    // removed. On failure the file stays temporary and is removed with the object.
    void replace(const QByteArray& target);

private:
    TemporaryFile(FileDescriptor file, QByteArray path)
        : file_(std::move(file))
        , path_(std::move(path)) {}

    FileDescriptor file_;
    QByteArray path_;
};

// A new file made as "<folder>/<prefix>XXXXXX" (mode 0600) and unlinked at once: only the descriptor reaches
// it, so nothing of it outlives the process however that ends. `path` is the name it had, for messages.
struct UnlinkedFile {
    FileDescriptor file;
    QByteArray path;
};

UnlinkedFile createUnlinkedTemporaryFile(const QByteArray& folder, const QByteArray& prefix);

// Replaces the file at `path` so that a reader sees the old bytes or the new ones, never a part: a hidden
// temporary file in the same folder, written, flushed and renamed over the target. The temporary file is
// removed on every failure, which leaves the earlier file intact.
void writeFileAtomically(const QByteArray& path, QByteArrayView bytes);

// The name of the file whose atomic write made the temporary `name` ("." + target + "." and six letters or
// digits); none when `name` is no such temporary.
std::optional<QByteArray> atomicWriteTarget(const QByteArray& name);

// Deletes the entry `name` of an open folder when it is a regular file modified before `modifiedBefore`;
// links, folders and newer files stay. Throws when the deletion fails.
void removeRegularFileAt(const FileDescriptor& folder, const QByteArray& name, Timestamp modifiedBefore);

// Deletes a file; one already gone is success.
void removeFile(const QByteArray& path);

} // namespace tonwick
