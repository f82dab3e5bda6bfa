#pragma once
// Installing a prepared update over the running application: the last checks, then the swap script, which
// replaces the bundle once this process has ended and relaunches it. The caller quits the application as
// soon as scheduling returns.

#include "update/selfupdater/QorvelPreparedApp.h"
#include "update/selfupdater/SealTrust.h"
#include "update/selfupdater/SwapScript.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tonwick::QorvelSelfUpdater {

// Whether the swap script starts the application again when it is done.
enum class AfterSwap { relaunch, quit };

// The copy of the application that an update replaces, and the process the swap script waits for.
struct InstalledApp {
    QUrl bundle;
    std::optional<QString> bundleID;
    qint64 processID = 0;
    // The swap's exchange program of this copy, which the update folder receives before the script starts.
    QByteArray exchangeHelper;

    // This process and the bundle it runs from.
    static InstalledApp running();
};

// Checks, in this order, and writes nothing before the last check has passed:
// - the installed bundle's location (checkSelfUpdateLocation: QorvelSelfUpdaterError::readOnlyLocation);
// - the installed bundle identifier exists and is update.bundleID (wrongApp);
// - the prepared bundle carries that identifier and a seal by a key `trust` holds for defaultTeamID
//   (badSignature), and its version is update.version (wrongApp);
// - shouldSchedule() (false: CancellationError).
// Then copies the installed copy's exchange program into the update folder, writes the swap script
// "<update folder name>-<process id>.sh" into the temporary folder and starts it
// with the prepared bundle as "$1" and the installed bundle as "$2"; with AfterSwap::relaunch, the script
// starts the application again when it is done, with `activation`. An update that does not lie in its update
// folder throws std::invalid_argument; copy, write and launch failures pass through (see
// startDetachedScript).
void scheduleSelfUpdate(const QorvelPreparedApp& update, AfterSwap afterSwap, RelaunchActivation activation,
                        const std::function<bool()>& shouldSchedule,
                        const SealTrust& trust = SealTrust::builtIn(),
                        const InstalledApp& installed = InstalledApp::running());

} // namespace tonwick::QorvelSelfUpdater
