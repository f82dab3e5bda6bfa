/*
 * Checks the environment's choice on disk and has a fixed path to fall back on.
 */
#include "platform/files/TemporaryFolder.h"

#include "platform/files/LocalPath.h"

#include <sys/stat.h>

namespace tonwick {

QByteArray temporaryFolderPath() {
    const QByteArray named = qgetenv("TMPDIR");
    struct stat status {};
    // An unset variable reads as empty and fails the first test.
    if (named.startsWith('/') && ::stat(named.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return withoutTrailingSlashes(named);
    return QByteArrayLiteral("/tmp");
}

} // namespace tonwick
