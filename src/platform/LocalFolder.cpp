/*
 * Lists, opens, creates and removes folders through POSIX calls on raw path bytes; a failed call
 * goes to throwFileError with its errno. Creation comes in two forms: createFolder makes missing
 * parents and accepts a folder that is already there, while createNewPrivateFolder tells by its
 * result whether this very call made the folder.
 */
#include "platform/LocalFolder.h"

#include "platform/LocalPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tonwick {
namespace {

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
        // readdir returns null both at the end and on failure, and leaves errno alone at the end,
        // so errno is cleared before each call to tell the two apart.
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

FileDescriptor openFolder(const QByteArray& path) {
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        throwFileError("cannot open the folder", path, errno);
    return folder;
}

void createFolder(const QByteArray& path, FolderAccess access) {
    const mode_t mode = access == FolderAccess::privateToUser ? 0700 : 0777;
    if (::mkdir(path.constData(), mode) == 0)
        return;
    int error = errno;
    // With only /a present, /a/b/c fails with ENOENT, the inner call makes /a/b and the second
    // mkdir makes c. Parents get createFolder's default access, not the one asked for here. The
    // root is its own parent, which ends the recursion.
    if (error == ENOENT && parentPath(path) != path) {
        createFolder(parentPath(path));
        if (::mkdir(path.constData(), mode) == 0)
            return;
        error = errno;
    }
    // EEXIST also arises when a file has the name; stat follows links, so a link to a folder is
    // accepted.
    if (error == EEXIST && isFolder(path))
        return;
    throwFileError("cannot create the folder", path, error == EEXIST ? ENOTDIR : error);
}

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

bool isPackageName(const QByteArray& folderName) {
    const qsizetype dot = folderName.lastIndexOf('.');
    // The dot must not come first: "Player.APP" is a package name, ".app" is not.
    return dot > 0 && folderName.mid(dot + 1).toLower() == "app";
}

} // namespace tonwick
