/*
 * Refuses unsuitable install locations through a row of conditions that all end in the same error.
 * The self-update check wraps the one-step check in conditions of its own, while the managed check
 * stands apart and looks at links instead of the volume.
 */
#include "update/selfupdater/InstallLocation.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

namespace tonwick::QorvelSelfUpdater {
namespace {

void require(bool condition) {
    if (!condition)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::readOnlyLocation);
}

bool hasAppExtension(const QByteArray& path) {
    return isBundleName(lastComponent(path));
}

} // namespace

QByteArray swapBackupPath(const QByteArray& bundle) {
    return bundle + ".bak";
}

void checkSelfUpdateLocation(const QByteArray& bundle) {
    require(bundle.startsWith('/') && hasAppExtension(bundle));
    checkOneStepLocation(bundle);
    require(!readEntryStatus(swapBackupPath(bundle)));
}

void checkOneStepLocation(const QByteArray& bundle) {
    require(bundle.startsWith('/'));
    // An unknown answer passes here; only a definite yes is refused.
    require(isOnReadOnlyVolume(bundle) != true);
    require(!bundle.contains("/AppTranslocation/"));
    require(canChangeFolder(parentPath(bundle)));
}

void checkManagedDestination(const QByteArray& destination) {
    require(destination.startsWith('/') && hasAppExtension(destination));
    require(destination == standardizedPath(destination));
    const QByteArray folder = parentPath(destination);
    // Resolving must change nothing: if /opt/link points to /data, the destination /opt/link/X.app
    // is refused because its folder resolves to /data.
    require(resolvedPath(folder) == folder);
    require(canChangeFolder(folder));
}

} // namespace tonwick::QorvelSelfUpdater
