#pragma once
// Installing a prepared update at a destination that is not running, in one synchronous call and without a
// script: under a lock beside the destination, from a verified copy staged there, swapped in with a backup.

#include "update/selfupdater/QorvelPreparedApp.h"
#include "update/selfupdater/SealTrust.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// Installs update.app at the destination bundle: a first installation when expectedInstalledVersion is
// absent (nothing may be at the destination), else an update of the copy of that version. In this order:
// - the destination's location (checkManagedDestination), then the lock file ".qorvel-<bundle id>.lock"
//   beside it, which cannot be opened (QorvelSelfUpdaterError::readOnlyLocation) or is held by another
//   install (QorvelManagedInstallError::busy);
// - preflightInstall;
// - a copy in the staging folder ".qorvel-stage-<UUID>" beside the destination, whose seal must be intact
//   (unsafeArchive) and by a key `trust` holds for defaultTeamID (badSignature), for update.bundleID in
//   update.version (wrongApp);
// - preflightInstall again, then swapWithBackup.
// The staging folder is removed and the lock released on every way out; the lock file stays, and the
// update folder is left to the caller. File-system and launch errors pass through.
void installManagedApp(const QorvelPreparedApp& update, const QUrl& destination,
                       const std::optional<QString>& expectedInstalledVersion,
                       const SealTrust& trust = SealTrust::builtIn());

} // namespace tonwick::QorvelSelfUpdater
