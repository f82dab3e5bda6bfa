/*
 * Walks a folder tree depth first and hands each entry to a callback, without following symbolic
 * links below or at the root. Each entry is examined by name relative to its parent's descriptor;
 * folders and regular files are then opened and compared with what was examined. A mismatch or
 * failed call throws, which ends the walk and closes the open descriptors as the calls unwind. The
 * callback gets a readable descriptor for regular files and -1 for everything else.
 */
#include "platform/files/NoFollowWalk.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tonwick {
namespace {

struct FolderListing {
    DIR* handle = nullptr;
    ~FolderListing() {
        if (handle)
            ::closedir(handle);
    }
};

WalkedEntry::Kind kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return WalkedEntry::Kind::folder;
    if (S_ISREG(mode))
        return WalkedEntry::Kind::regularFile;
    if (S_ISLNK(mode))
        return WalkedEntry::Kind::symbolicLink;
    return WalkedEntry::Kind::other;
}

// Device and inode together identify an entry. Of the mode only the type bits count, so a change
// of permissions between the two looks is not a mismatch.
bool sameEntry(const struct stat& seen, const struct stat& opened) {
    return seen.st_dev == opened.st_dev && seen.st_ino == opened.st_ino &&
           (seen.st_mode & S_IFMT) == (opened.st_mode & S_IFMT);
}

// Opens name in the folder without following a link and checks that it is the entry lstat saw.
FileDescriptor openSeenEntry(int folder, const QByteArray& name, int flags, const struct stat& seen,
                             const QByteArray& path) {
    FileDescriptor entry(::openat(folder, name.constData(), flags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.isOpen())
        throwFileError("cannot open the entry", path, errno);
    struct stat opened {};
    if (::fstat(entry.get(), &opened) != 0)
        throwFileError("cannot read the entry's attributes", path, errno);
    // The name may have been given to another entry between the two calls; the attributes already
    // recorded would then describe something else.
    if (!sameEntry(seen, opened))
        throwFileError("the entry changed while it was examined", path, ESTALE);
    return entry;
}

std::vector<QByteArray> sortedNames(DIR* listing, const QByteArray& path) {
    std::vector<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                throwFileError("cannot list the folder", path, errno);
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Byte order makes the visiting order independent of the order in which the file system lists
    // entries.
    std::ranges::sort(names);
    return names;
}

// Each level keeps its folder's descriptor and the listing's duplicate open until everything below
// is done, so nesting costs two descriptors per level.
void walkFolder(const FileDescriptor& folder, const QByteArray& absolutePath, const QByteArray& relativePath,
                const std::function<void(const WalkedEntry&, int)>& visit) {
    const int descriptor = folder.get();
    // The listing owns a duplicate, which closing the listing closes.
    const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throwFileError("cannot list the folder", absolutePath, errno);
    FolderListing listing{::fdopendir(duplicate)};
    if (!listing.handle) {
        const int error = errno;
        ::close(duplicate);
        throwFileError("cannot list the folder", absolutePath, error);
    }
    for (const QByteArray& name : sortedNames(listing.handle, absolutePath)) {
        const QByteArray path = childPath(absolutePath, name);
        struct stat seen {};
        if (::fstatat(descriptor, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
            throwFileError("cannot read the entry's attributes", path, errno);
        WalkedEntry entry;
        // Paths given to the callback are relative to the root: "a" at the top, where relativePath
        // is empty, then "a/b" one level down.
        entry.path = relativePath.isEmpty() ? name : relativePath + '/' + name;
        entry.kind = kindOf(seen.st_mode);
        entry.ownerExecutable = (seen.st_mode & S_IXUSR) != 0;
        // Keeps the set-ID and sticky bits along with the permissions: a mode of 0104755 gives
        // 04755, and both ownerExecutable and setID are then true.
        entry.permissions = seen.st_mode & 07777;
        entry.setID = (seen.st_mode & (S_ISUID | S_ISGID)) != 0;
        entry.size = static_cast<qint64>(seen.st_size);
        entry.linkCount = static_cast<quint64>(seen.st_nlink);
        switch (entry.kind) {
        case WalkedEntry::Kind::folder: {
            // Opened before the visit, so a folder that cannot be opened or has changed throws
            // without being reported. The callback sees a folder before its contents.
            const FileDescriptor child = openSeenEntry(descriptor, name, O_DIRECTORY, seen, path);
            visit(entry, -1);
            walkFolder(child, path, entry.path, visit);
            break;
        }
        case WalkedEntry::Kind::regularFile: {
            // Non-blocking, so that a FIFO put in the file's place cannot hang the open.
            const FileDescriptor file = openSeenEntry(descriptor, name, O_NONBLOCK, seen, path);
            // The descriptor is closed when this case ends, so the callback must finish reading
            // before it returns.
            visit(entry, file.get());
            break;
        }
        case WalkedEntry::Kind::symbolicLink: {
            // readlinkat cuts a long target short without an error, and the spare byte reveals
            // that. A size of 5 gives a buffer of 6: a result of 5 fits, while 6 means the target
            // may be longer than when it was examined.
            QByteArray target(static_cast<qsizetype>(seen.st_size) + 1, Qt::Uninitialized);
            const ssize_t length =
                ::readlinkat(descriptor, name.constData(), target.data(), static_cast<size_t>(target.size()));
            if (length < 0)
                throwFileError("cannot read the link", path, errno);
            if (length >= target.size())
                throwFileError("the entry changed while it was examined", path, ESTALE);
            target.truncate(length);
            entry.linkTarget = target;
            visit(entry, -1);
            break;
        }
        // FIFOs, sockets and devices are reported from their attributes alone and not opened.
        case WalkedEntry::Kind::other:
            visit(entry, -1);
            break;
        }
    }
}

} // namespace

// The root itself is not passed to the callback, so an empty folder causes no visit.
void walkWithoutFollowing(const QByteArray& root,
                          const std::function<void(const WalkedEntry& entry, int contents)>& visit) {
    const FileDescriptor folder(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        throwFileError("cannot open the folder", root, errno);
    walkFolder(folder, root, {}, visit);
}

} // namespace tonwick
