#pragma once
// A walk over a folder tree that never follows a symbolic link, for checking exactly what a tree holds. Each
// entry is examined with lstat; folders and regular files are then opened with O_NOFOLLOW, and the open
// descriptor must show the very entry lstat saw, so an entry swapped between the two is caught.

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace tonwick {

struct WalkedEntry {
    enum class Kind { folder, regularFile, symbolicLink, other };

    // Relative to the root, components joined by "/"; names are raw bytes.
    QByteArray path;
    Kind kind = Kind::other;
    bool ownerExecutable = false;
    // The permission bits, set-id and sticky bits included (st_mode & 07777).
    unsigned permissions = 0;
    // Set-user-id or set-group-id.
    bool setID = false;
    qint64 size = 0;
    quint64 linkCount = 0;
    // What a symbolic link says, as written.
    QByteArray linkTarget;
};

// Calls visit for every entry below root (not root itself), each folder before its contents, names in byte
// order. For a regular file, `contents` is a descriptor open for reading, valid during the call; else -1.
// Throws std::filesystem::filesystem_error when root is no folder or a link, when an entry cannot be
// examined, and when an entry changed between lstat and open.
void walkWithoutFollowing(const QByteArray& root,
                          const std::function<void(const WalkedEntry& entry, int contents)>& visit);

} // namespace tonwick
