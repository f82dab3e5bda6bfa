#pragma once
// The texts and buttons of the update checker's alerts.

#include "update/PublicAppRelease.h"
#include "update/UpdateAlert.h"

#include <QString>

namespace tonwick::appUpdateAlerts {

// The button of the offer that accepts it.
inline constexpr int downloadAndRestart = 0;

// Release notes longer than this many user-perceived characters are cut.
inline constexpr qsizetype notesLimit = 1000;

// "<app> <version> is available": the installed version, the release's notes when there are any, and the
// buttons "Download and Restart" and "Later"; while a restart is not possible, a note saying so and "OK"
// alone.
UpdateAlert offer(const QString& appName, const PublicAppRelease& release, const QString& installedVersion,
                  bool canRestart);

// An accepted update that cannot be installed now because the library is busy.
UpdateAlert restartNotPossible();

// A manual check that found no newer release.
UpdateAlert upToDate(const QString& appName, const QString& installedVersion);

// A failure after the offer was accepted.
UpdateAlert installFailed(const QString& description);

// A failure of a manual check before any offer was accepted.
UpdateAlert checkFailed(const QString& description);

} // namespace tonwick::appUpdateAlerts
