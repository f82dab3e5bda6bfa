#pragma once
// Folders on the local disk: listing, opening for reads relative to them, creating, and the package test.
// Paths and names are raw bytes; failures throw std::filesystem::filesystem_error.

#include "platform/files/LocalFile.h"

#include <QByteArray>
#include <QList>

namespace tonwick {

// The names of the folder's entries in listing order, without "." and "..".
QList<QByteArray> listFolder(const QByteArray& path);

// Opens a folder for readRegularFileAt, listFolderEntries, readEntryStatusAt and flushing.
FileDescriptor openFolder(const QByteArray& path);

// The entry `name` of an open folder opened as a folder, links followed as listFolder(path) follows them,
// without a walk down the whole path; `path` is the entry's path, which errors name.
FileDescriptor openFolderAt(const FileDescriptor& folder, const QByteArray& name, const QByteArray& path);

// An entry of a folder listing, with what the listing itself tells of its kind.
struct FolderEntry {
    QByteArray name;
    // Whether the listing names the entry a regular file (neither a link nor a folder); false when it names
    // another kind or none.
    bool listedAsRegularFile = false;
};

// The entries of an open folder, in the order and with the names listFolder(path) gives; `path` names it in
// errors.
QList<FolderEntry> listFolderEntries(const FileDescriptor& folder, const QByteArray& path);

enum class FolderAccess { standard, privateToUser };

// Creates the folder and any missing parents; the parents get the standard mode, the folder itself mode
// 0700 when private. An existing folder is success; anything else in its place is an error.
void createFolder(const QByteArray& path, FolderAccess access = FolderAccess::standard);

// Creates a new folder private to the user (mode 0700); false when something is at the path already. Throws
// for any other failure, a missing parent included.
bool createNewPrivateFolder(const QByteArray& path);

// Removes an empty folder; throws when it cannot (one that still holds entries or a mount, for example).
void removeEmptyFolder(const QByteArray& path);

// Removes the folder and everything below it without following any link; folders inside are made
// accessible to their owner first, so read-only folders from an archive go too. A missing folder is
// success; throws at the first entry that cannot be removed.
void removeFolderTree(const QByteArray& path);

// Renames the entry at `from` to `to` on the same file system, never replacing what is at `to` (EEXIST).
void moveEntry(const QByteArray& from, const QByteArray& to);

// Swaps the entries at `first` and `second` on one file system in one step, so that neither path is ever
// missing. False, with nothing changed, when the file system cannot swap these two entries; throws for any
// other failure.
bool exchangeEntries(const QByteArray& first, const QByteArray& second);

// Flushes the folder's own entries to the disk, so that a rename or swap inside it outlives a power loss.
void flushFolder(const QByteArray& path);

// Application bundles are the one kind of package here: folders named "<name>.app", in any case.
bool isPackageName(const QByteArray& folderName);

} // namespace tonwick
