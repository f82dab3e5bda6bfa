/*
 * Creates the folder of one update preparation and ties its removal to the object's lifetime; a
 * move hands that duty on, and keep() ends it.
 */
#include "update/selfupdater/UpdateFolder.h"

#include "update/selfupdater/UpdateFolderLayout.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TemporaryFolder.h"

#include <QUuid>

#include <cerrno>
#include <utility>

namespace tonwick::QorvelSelfUpdater {

QByteArray UpdateFolder::location() {
    const QByteArray temporary = temporaryFolderPath();
    // Falls back to the unresolved path when resolving gives nothing.
    return resolvedPath(temporary).value_or(temporary);
}

UpdateFolder UpdateFolder::create() {
    const QByteArray name =
        updateFolderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    const QByteArray path = childPath(location(), name);
    // A false result is reported as EEXIST: a folder already at that path is refused, not shared.
    if (!createNewPrivateFolder(path))
        throwFileError("cannot create the update folder", path, EEXIST);
    return UpdateFolder(path);
}

// The source ends with an empty path and marked as kept, so only the new object removes the
// folder.
UpdateFolder::UpdateFolder(UpdateFolder&& other) noexcept
    : path_(std::exchange(other.path_, {}))
    , kept_(std::exchange(other.kept_, true)) {}

UpdateFolder::~UpdateFolder() {
    if (kept_ || path_.isEmpty())
        return;
    try {
        removeFolderTree(path_);
    } catch (const std::exception&) {
        // A folder that cannot be removed must not hide the error that ended the preparation.
    }
}

} // namespace tonwick::QorvelSelfUpdater
