/*
 * Checks that the destination is in the state the caller expects, then exchanges the bundles by
 * moves, with the old copy kept under a backup name until the new one is in place. The swap does
 * not check the destination itself, so it relies on preflightInstall having run just before with
 * the same expectation.
 */
#include "update/selfupdater/ManagedSwap.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/RunningBundles.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

namespace tonwick::QorvelSelfUpdater {

QByteArray managedBackupPath(const QByteArray& destination) {
    // /Apps/X.app gives /Apps/X.app.qorvel-backup, in the same folder.
    return destination + ".qorvel-backup";
}

void preflightInstall(const QorvelPreparedApp& update, const std::optional<QString>& expectedInstalledVersion,
                      const QByteArray& destination) {
    if (isApplicationRunning(update.bundleID))
        throw QorvelManagedInstallError(QorvelManagedInstallError::appRunning);
    const std::optional<FileStatus> installed = readEntryStatus(destination);
    if (!expectedInstalledVersion) {
        if (installed)
            throw QorvelManagedInstallError(QorvelManagedInstallError::destinationChanged);
        // With nothing installed there is no version to compare and no receipt to look for.
        return;
    }
    if (!installed || installed->isSymbolicLink())
        throw QorvelManagedInstallError(QorvelManagedInstallError::destinationChanged);
    verifyIdentity(fileUrlFromPathBytes(destination), *expectedInstalledVersion, update.bundleID);
    // Looked for only after the identity matched, so a different application is reported as
    // wrongApp even when it holds a receipt.
    if (readEntryStatus(destination + "/Contents/_MASReceipt/receipt"))
        throw QorvelManagedInstallError(QorvelManagedInstallError::appStore);
}

void swapWithBackup(const QByteArray& staged, const QByteArray& destination, bool replacing) {
    const QByteArray backup = managedBackupPath(destination);
    // Tested before the first move, because a backup left by a failed move back may be the only
    // remaining copy of the application.
    if (readEntryStatus(backup))
        throw QorvelManagedInstallError(QorvelManagedInstallError::backupExists);
    if (replacing)
        moveEntry(destination, backup);
    try {
        moveEntry(staged, destination);
    } catch (...) {
        // A failed move back throws its own error from here and leaves the backup in place.
        if (replacing)
            moveEntry(backup, destination);
        throw;
    }
    if (replacing) {
        try {
            removeFolderTree(backup);
        } catch (const std::exception&) {
            // The new copy is in place; a backup left behind blocks only the next install.
        }
    }
}

} // namespace tonwick::QorvelSelfUpdater
