/*
 * Decides whether a prepared update has the one layout that may be handed on for deletion. The
 * checks of the path text come first, then two looks at the file system, and a failure of either
 * ends in the same exception.
 */
#include "update/selfupdater/UpdateFolderLayout.h"

#include "update/selfupdater/UpdateFolder.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"

#include <stdexcept>
#include <string>

namespace tonwick::QorvelSelfUpdater {
namespace {

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isFolderEntry(const QByteArray& path) {
    const std::optional<FileStatus> status = readEntryStatus(path);
    return status && status->isFolder();
}

[[noreturn]] void refuse(const QByteArray& path) {
    throw std::invalid_argument("the prepared update " + path.toStdString() +
                                " does not lie in an update folder of the temporary folder");
}

} // namespace

bool isUpdateFolderName(QByteArrayView name) {
    const QByteArrayView prefix(updateFolderPrefix);
    if (!name.startsWith(prefix))
        return false;
    const QByteArrayView uuid = name.sliced(prefix.size());
    if (uuid.size() != 36)
        return false;
    for (qsizetype index = 0; index < uuid.size(); ++index) {
        // The groups of 8-4-4-4-12 digits put the dashes at 8, 13, 18 and 23; lower-case digits
        // are refused as well.
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        if (dash ? uuid[index] != '-' : !isUpperHexDigit(uuid[index]))
            return false;
    }
    return true;
}

void checkUpdateFolderLayout(const QorvelPreparedApp& update) {
    const QByteArray temporary = UpdateFolder::location();
    const QByteArray directory = localPathBytes(update.directory);
    const QByteArray app = localPathBytes(update.app);
    const QByteArray unpacked = parentPath(app);
    const QByteArray bundleName = lastComponent(app);
    // Paths that standardizing would alter are refused, so the comparisons of parents and names
    // below work on plain text. The size check refuses a bundle named just ".app".
    const bool laidOut = temporary.startsWith('/') && directory == standardizedPath(directory) &&
                         app == standardizedPath(app) && parentPath(directory) == temporary &&
                         isUpdateFolderName(lastComponent(directory)) &&
                         unpacked == directory + "/unpacked" && bundleName.endsWith(".app") &&
                         bundleName.size() > 4;
    // The entries are read only once the text fits, because || stops at the first failure.
    if (!laidOut || !isFolderEntry(directory) || !isFolderEntry(unpacked))
        refuse(app);
}

} // namespace tonwick::QorvelSelfUpdater
