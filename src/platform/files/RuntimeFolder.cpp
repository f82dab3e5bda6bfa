/*
 * Picks a parent folder by trying candidates in turn, then makes the application's folder inside
 * it. The two session candidates are only tested, never created or changed; the fallback and the
 * final folder go through makePrivateFolder, which throws on failure.
 */
#include "platform/files/RuntimeFolder.h"

#include "platform/files/LocalFile.h"
#include "platform/files/TemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tonwick {
namespace {

bool isUsersFolder(const QByteArray& path) {
    struct stat status {};
    return path.startsWith('/') && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid();
}

// Makes the folder when missing and checks that it is the user's own, private folder.
void makePrivateFolder(const QByteArray& path) {
    // An entry already there is no error here; the checks below decide whether it can be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throwFileError("cannot create the folder", path, errno);
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        throwFileError("cannot read the folder", path, errno);
    // This must come before chmod, which follows links: lstat reports a link as itself, so it
    // fails here.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        throwFileError("the folder belongs to someone else", path, EPERM);
    // The mask keeps the set-id and sticky bits, so 0755 and 02700 are both reset to 0700.
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        throwFileError("cannot make the folder private", path, errno);
}

QByteArray sessionFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && isUsersFolder(runtime))
        return runtime;
    const QByteArray perUser = "/run/user/" + QByteArray::number(::getuid());
    if (isUsersFolder(perUser))
        return perUser;
    const QByteArray fallback = temporaryFolderPath() + "/tonwick-runtime-" + QByteArray::number(::getuid());
    makePrivateFolder(fallback);
    return fallback;
}

} // namespace

QByteArray applicationRuntimeFolder() {
    const QByteArray folder = sessionFolder() + "/Tonwick";
    makePrivateFolder(folder);
    return folder;
}

} // namespace tonwick
