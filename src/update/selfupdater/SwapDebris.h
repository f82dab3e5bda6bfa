#pragma once
// What an interrupted swap leaves behind, cleared when the application starts: the staging copies beside
// the bundle, the update folders and swap scripts in the temporary folder, and a backup whose installed
// copy is gone.

#include "update/selfupdater/SelfUpdateSchedule.h"

#include <QByteArrayView>

namespace tonwick::QorvelSelfUpdater {

// "qorvel-apps-" and an upper-case UUID, "-", a decimal process id and ".sh".
bool isSwapScriptName(QByteArrayView name);

// Unless a swap script of the temporary folder runs or another process of running.bundleID does: removes the
// user's own staging folders "<bundle name>.stage.XXXXXX" beside the bundle, update folders and swap scripts
// in the temporary folder (folders and files only, never links). When the running copy is "NAME.app.bak",
// NAME.app is missing and the copy is complete (its seal holds every item), it is moved back to NAME.app
// first. Never throws: what cannot be read or removed stays.
void removeSwapDebris(const InstalledApp& running);

} // namespace tonwick::QorvelSelfUpdater
