#pragma once
// What the file system says about a path right now, never cached: its kind and stamp, whether it exists or
// can be read, and where its symbolic links lead. Paths are raw bytes.

#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick {

struct FileStatus {
    enum class Kind { regularFile, folder, symbolicLink, other };

    Kind kind = Kind::other;
    LocalFileStamp stamp;
    // Whether the entry belongs to this process's user.
    bool ownedByUser = false;

    bool isRegularFile() const { return kind == Kind::regularFile; }
    bool isFolder() const { return kind == Kind::folder; }
    bool isSymbolicLink() const { return kind == Kind::symbolicLink; }
};

// The values of what the path leads to, links followed. Throws std::filesystem::filesystem_error when they
// cannot be read (for example a missing file).
FileStatus readFileStatus(const QByteArray& path);
FileStatus readFileStatus(const QString& path);

// The values of the entry itself, a link not followed; none when no entry is there any more (or a component
// of the path is no folder). Throws for any other failure.
std::optional<FileStatus> readEntryStatus(const QByteArray& path);

// readEntryStatus of the entry `name` of an open folder (openFolder), without a walk down the whole path;
// errors name the entry's path below `folderPath`.
std::optional<FileStatus> readEntryStatusAt(const FileDescriptor& folder, const QByteArray& folderPath,
                                            const QByteArray& name);

bool pathExists(const QByteArray& path);

// Whether the volume holding the path is mounted read-only; none when that cannot be read.
std::optional<bool> isOnReadOnlyVolume(const QByteArray& path);

// Whether this process may create and remove entries in the folder (write and search permission).
bool canChangeFolder(const QByteArray& path);
bool pathIsReadable(const QByteArray& path);

// The path with its symbolic links resolved as far as it exists, and "." and ".." resolved; the part that
// does not exist stays as written. None when a component cannot be examined.
std::optional<QByteArray> resolvedPath(const QByteArray& path);

} // namespace tonwick
