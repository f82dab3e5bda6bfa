#pragma once
// Whether a bundle's location lets an update replace it, checked before anything is written there. Every
// refusal throws QorvelSelfUpdaterError::readOnlyLocation. Paths are raw bytes.

#include <QByteArray>

namespace tonwick::QorvelSelfUpdater {

// The backup name the swap script gives the installed bundle while it swaps.
QByteArray swapBackupPath(const QByteArray& bundle);

// The running copy at `bundle`, for the swap script: its name has the extension "app", its path holds no
// "/AppTranslocation/", its volume is not known to be read-only, this process may change the folder that
// holds it, and nothing is at the backup name.
void checkSelfUpdateLocation(const QByteArray& bundle);

// The running copy at `bundle`, for the one-step install: its path holds no "/AppTranslocation/", its
// volume is not known to be read-only, and this process may change the folder that holds it.
void checkOneStepLocation(const QByteArray& bundle);

// A destination of the in-place install: its name has the extension "app", the path is standardized (no
// "." or ".." components), no symbolic link leads to the folder that holds it, and this process may change
// that folder.
void checkManagedDestination(const QByteArray& destination);

} // namespace tonwick::QorvelSelfUpdater
