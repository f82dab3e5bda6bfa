/*
 * Checks a prepared update once more against the installed copy, then leaves the replacement to a
 * detached shell script that waits for the installed copy's process to end. The folder name,
 * process id and bundle paths tie the steps together: they form the script's name, its text and
 * its arguments.
 */
#include "update/selfupdater/SelfUpdateSchedule.h"

#include "platform/Bundle.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TreeCopy.h"
#include "platform/work/Cancellation.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSignature.h"
#include "update/selfupdater/DetachedScript.h"
#include "update/selfupdater/InstallLocation.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"
#include "update/selfupdater/SwapScript.h"
#include "update/selfupdater/UpdateFolder.h"
#include "update/selfupdater/UpdateFolderLayout.h"

#include <QCoreApplication>

namespace tonwick::QorvelSelfUpdater {

InstalledApp InstalledApp::running() {
    // Found afresh: the start-up clearing may have just moved the bundle back into place.
    const Bundle bundle = Bundle::running();
    return {fileUrlFromPathBytes(bundle.rootPath()), bundle.infoString("CFBundleIdentifier"),
            QCoreApplication::applicationPid(),
            bundle.rootPath() + "/Contents/Helpers/" + exchangeHelperName};
}

void scheduleSelfUpdate(const QorvelPreparedApp& update, AfterSwap afterSwap, RelaunchActivation activation,
                        const std::function<bool()>& shouldSchedule, const SealTrust& trust,
                        const InstalledApp& installed) {
    // First, because the script's name and the helper's destination below are both derived from
    // update.directory.
    checkUpdateFolderLayout(update);
    const QByteArray bundle = localPathBytes(installed.bundle);
    checkSelfUpdateLocation(bundle);
    // An installed bundle without an identifier is refused too, since nothing could then be
    // compared.
    if (!installed.bundleID || *installed.bundleID != update.bundleID)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::wrongApp);
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
    // Preparation made these checks already, but the bundle may have lain on disk for a while
    // since, so its present content is what counts.
    verifySignature(update.app, teamID, installed.bundleID, trust);
    verifyIdentity(update.app, update.version, installed.bundleID);
    // Asked after the slow checks and right before the first write, so a "no" leaves nothing
    // behind.
    if (!shouldSchedule())
        throw CancellationError{};

    // The folder's name and process 4321 give "<folder>-4321.sh". isSwapScriptName accepts exactly
    // this form; with another one, start-up clearing would neither notice a running swap nor
    // remove its script.
    const QByteArray scriptName = lastComponent(localPathBytes(update.directory)) + '-' +
                                  QByteArray::number(installed.processID) + ".sh";
    const QString text =
        swapScript(installed.processID,
                   afterSwap == AfterSwap::relaunch ? relaunchLine(std::nullopt, activation) : QString());
    // The copy lies outside the bundle that is about to be replaced, and must be there before the
    // script starts.
    copyTree(installed.exchangeHelper, childPath(localPathBytes(update.directory), exchangeHelperName));
    // The script lies beside the update folder, not in it, so the script's removal of that folder
    // does not take away the file being run.
    startDetachedScript(childPath(UpdateFolder::location(), scriptName), text,
                        {localPathBytes(update.app), bundle});
}

} // namespace tonwick::QorvelSelfUpdater
