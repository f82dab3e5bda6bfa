/*
 * Lists, creates, removes, renames and flushes folders through direct Linux calls, turning
 * failures into exceptions that carry errno. Work below an open folder goes through its descriptor
 * and an entry name, while the full path is carried along for error messages. Tree removal empties
 * each folder through its descriptor before removing it by name, deepest first. An outcome that a
 * caller may expect, such as a folder that already exists or a swap the file system cannot do,
 * comes back as a normal return.
 */
#include "platform/files/LocalFolder.h"

#include "platform/files/LocalPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tonwick {
namespace {

// Owns the stream and closes it on every way out, exceptions included. The handle must not be
// null, so callers test it before they build the listing.
struct FolderListing {
    DIR* handle;
    ~FolderListing() { ::closedir(handle); }
};

bool isFolder(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

QList<QByteArray> listFolder(const QByteArray& path) {
    DIR* handle = ::opendir(path.constData());
    if (!handle)
        throwFileError("cannot list the folder", path, errno);
    const FolderListing listing{handle};
    QList<QByteArray> names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // must be cleared before each call, or a value left by earlier work would look like a
        // failed read.
        errno = 0;
        const dirent* entry = ::readdir(listing.handle);
        if (!entry) {
            if (errno != 0)
                throwFileError("cannot list the folder", path, errno);
            return names;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
}

// The name is looked up from the open descriptor, so the lookup still starts in the same folder if
// that folder has been renamed meanwhile.
FileDescriptor openFolderAt(const FileDescriptor& folder, const QByteArray& name, const QByteArray& path) {
    FileDescriptor opened(::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.isOpen())
        throwFileError("cannot list the folder", path, errno);
    return opened;
}

// Moves the descriptor's own read position, so two listings of one descriptor must not overlap.
// Running them one after the other works, because each starts again from the beginning.
QList<FolderEntry> listFolderEntries(const FileDescriptor& folder, const QByteArray& path) {
    // Read straight from the descriptor, from its start: a directory stream would need a copy of it.
    if (::lseek(folder.get(), 0, SEEK_SET) != 0)
        throwFileError("cannot list the folder", path, errno);
    QList<FolderEntry> entries;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t filled = ::getdents64(folder.get(), buffer.data(), buffer.size());
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot list the folder", path, errno);
        }
        if (filled == 0)
            return entries;
        // One call packs many records of different lengths into the buffer, and d_reclen leads to
        // the next: a first record of 24 bytes puts the second at offset 24. A file system that
        // reports no type gives DT_UNKNOWN, which leaves listedAsRegularFile false.
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                entries.append({std::move(name), entry->d_type == DT_REG});
        }
    }
}

FileDescriptor openFolder(const QByteArray& path) {
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        throwFileError("cannot open the folder", path, errno);
    return folder;
}

void createFolder(const QByteArray& path, FolderAccess access) {
    // The process's umask still applies: 0777 under a umask of 022 gives 0755.
    const mode_t mode = access == FolderAccess::privateToUser ? 0700 : 0777;
    if (::mkdir(path.constData(), mode) == 0)
        return;
    int error = errno;
    // Parents are made only after mkdir reports one missing. For /a/b/c where only /a exists, the
    // first attempt fails, the recursive call makes /a/b, and the second attempt makes c.
    // Comparing with parentPath ends the recursion at "/", which is its own parent.
    if (error == ENOENT && parentPath(path) != path) {
        createFolder(parentPath(path));
        if (::mkdir(path.constData(), mode) == 0)
            return;
        error = errno;
    }
    // This also accepts a folder that another process made in the meantime. A folder found here
    // keeps the mode it has, whatever access was asked for.
    if (error == EEXIST && isFolder(path))
        return;
    // EEXIST at this point means something other than a folder holds the name, which ENOTDIR
    // describes better.
    throwFileError("cannot create the folder", path, error == EEXIST ? ENOTDIR : error);
}

// mkdir tests and creates in one step, so when several processes try the same path, at most one of
// them gets true.
bool createNewPrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throwFileError("cannot create the folder", path, errno);
}

void removeEmptyFolder(const QByteArray& path) {
    if (::rmdir(path.constData()) != 0)
        throwFileError("cannot remove the folder", path, errno);
}

namespace {

void removeContents(int folder, const QByteArray& path) {
    // Closing a directory stream closes its descriptor too. The stream gets a duplicate because
    // the caller's descriptor is still needed for the calls on each entry below.
    const int duplicate = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* handle = duplicate < 0 ? nullptr : ::fdopendir(duplicate);
    if (!handle) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        if (duplicate >= 0)
            ::close(duplicate);
        throwFileError("cannot list the folder", path, error);
    }
    const FolderListing listing{handle};
    // The names are gathered before anything is deleted, because removing entries while readdir is
    // still running can disturb what it returns.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing.handle)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    for (const QByteArray& name : names) {
        const QByteArray entryPath = childPath(path, name);
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throwFileError("cannot remove the entry", entryPath, errno);
        int flags = 0;
        // Listing a folder and deleting its entries needs read, write and search permission on it,
        // so the mode is changed before the folder is opened.
        if (S_ISDIR(status.st_mode)) {
            ::fchmodat(folder, name.constData(), 0700, 0);
            const FileDescriptor child(
                ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.isOpen())
                throwFileError("cannot open the folder", entryPath, errno);
            removeContents(child.get(), entryPath);
            // unlinkat removes a folder only with this flag and only when it is empty, hence the
            // recursion first.
            flags = AT_REMOVEDIR;
        }
        if (::unlinkat(folder, name.constData(), flags) != 0)
            throwFileError("cannot remove the entry", entryPath, errno);
    }
}

} // namespace

// A link at the path itself is refused, not followed. The top folder's mode is left alone; only
// folders inside it are made accessible.
void removeFolderTree(const QByteArray& path) {
    const FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        if (errno == ENOENT)
            return;
        throwFileError("cannot open the folder", path, errno);
    }
    removeContents(folder.get(), path);
    removeEmptyFolder(path);
}

void moveEntry(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        throwFileError("cannot move " + from.toStdString() + " to", to, errno);
}

bool exchangeEntries(const QByteArray& first, const QByteArray& second) {
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0)
        return true;
    const int error = errno;
    // A layered file system refuses to exchange an entry of a lower layer with EXDEV, though one rename of it
    // (copying it up) works.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV)
        return false;
    throwFileError("cannot swap " + first.toStdString() + " with", second, error);
}

void flushFolder(const QByteArray& path) {
    // A descriptor opened for reading is enough for fsync on a folder.
    const FileDescriptor folder = openFolder(path);
    if (::fsync(folder.get()) != 0)
        throwFileError("cannot flush the folder", path, errno);
}

bool isPackageName(const QByteArray& folderName) {
    const qsizetype dot = folderName.lastIndexOf('.');
    // The last dot must have a name before it: "Tool.APP" passes with the dot at 4, ".app" fails
    // with it at 0, and "a.app.bak" fails on its ending.
    return dot > 0 && folderName.mid(dot + 1).toLower() == "app";
}

} // namespace tonwick
