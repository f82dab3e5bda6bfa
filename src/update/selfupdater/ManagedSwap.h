#pragma once
// The two halves of the in-place install that work on the destination: the checks before and after staging,
// and the swap with a backup.

#include "update/selfupdater/QorvelPreparedApp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// The backup name of the installed copy while the swap runs.
QByteArray managedBackupPath(const QByteArray& destination);

// Throws QorvelManagedInstallError::appRunning while an application with update.bundleID runs. With an
// expected installed version (an update): destinationChanged unless a bundle, no link, is at the
// destination; QorvelSelfUpdaterError::wrongApp unless it is update.bundleID in that version; appStore when
// it holds "Contents/_MASReceipt/receipt". Without one (a first installation): destinationChanged when
// anything is at the destination.
void preflightInstall(const QorvelPreparedApp& update, const std::optional<QString>& expectedInstalledVersion,
                      const QByteArray& destination);

// Moves the staged bundle to the destination; when `replacing`, the installed copy is moved to the backup
// name first and deleted afterwards (a failure to delete it is ignored). Throws
// QorvelManagedInstallError::backupExists when something is at the backup name. When the staged bundle
// cannot be moved, the backup is moved back and the move's error thrown; when that fails too, its error is
// thrown and the backup stays.
void swapWithBackup(const QByteArray& staged, const QByteArray& destination, bool replacing);

} // namespace tonwick::QorvelSelfUpdater
