/*
 * Finds the leftovers of a swap by name, then checks owner and kind before removing them, and does
 * nothing while a swap script or another process of the application is found. A stranded backup is
 * moved back first, because the staging names are formed from the bundle's final name. A failed
 * removal is swallowed for its entry alone; other failures quietly end the whole run.
 */
#include "update/selfupdater/SwapDebris.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/work/RunningPrograms.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/InstallLocation.h"
#include "update/selfupdater/RunningBundles.h"
#include "update/selfupdater/SealError.h"
#include "update/selfupdater/UpdateFolder.h"
#include "update/selfupdater/UpdateFolderLayout.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

namespace tonwick::QorvelSelfUpdater {
namespace {

// Empty text does not count as digits, so a script name with no process id is refused.
bool isDigits(QByteArrayView text) {
    return !text.isEmpty() &&
           std::ranges::all_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// mktemp's six letters and digits after "<bundle name>.stage.".
bool isStageName(QByteArrayView name, QByteArrayView bundleName) {
    const QByteArray prefix = bundleName.toByteArray() + ".stage.";
    // The length is exact: "Tonwick.app.stage.aB3xY9" matches, one more or one fewer character
    // does not.
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
        return false;
    return std::ranges::all_of(name.sliced(prefix.size()),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Recognises a swap by its command line, "/bin/sh" followed by a script directly in the temporary
// folder. The size test must come first, as both arguments are indexed after it.
bool isSwapRunning(qint64 ownProcessID, const QByteArray& temporary) {
    return std::ranges::any_of(runningProcesses(), [&](const RunningProcess& process) {
        return process.processID != ownProcessID && process.arguments.size() >= 2 &&
               process.arguments[0] == "/bin/sh" && parentPath(process.arguments[1]) == temporary &&
               isSwapScriptName(lastComponent(process.arguments[1]));
    });
}

// The entry when it is the user's own folder or file, no link.
std::optional<FileStatus> ownEntry(const QByteArray& path) {
    const std::optional<FileStatus> status = readEntryStatus(path);
    if (!status || !status->ownedByUser || (!status->isFolder() && !status->isRegularFile()))
        return std::nullopt;
    return status;
}

// The entry must be of the kind its name promises: a file named like an update folder, or a folder
// named like a script, stays.
void removeQuietly(const QByteArray& path, bool folder) {
    try {
        const std::optional<FileStatus> status = ownEntry(path);
        if (!status || status->isFolder() != folder)
            return;
        if (folder)
            removeFolderTree(path);
        else
            removeFile(path);
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

// The complete backup of a missing installed copy back in its place; returns where the bundle now is.
QByteArray restoredBackup(const QByteArray& bundle, const QString& bundleID) {
    const QByteArray name = lastComponent(bundle);
    if (!name.endsWith(".app.bak"))
        return bundle;
    QByteArray installed = bundle;
    // Drops ".bak": "/opt/Tonwick.app.bak" becomes "/opt/Tonwick.app". The next test confirms that
    // swapBackupPath leads back to the same path, and that nothing stands at the installed place
    // which the move could hit.
    installed.chop(4);
    if (swapBackupPath(installed) != bundle || readEntryStatus(installed) || !ownEntry(bundle))
        return bundle;
    try {
        // A backup cut short does not match its seal and stays where it is, as does one with
        // another identifier. Errors other than SealError pass through and end the clearing.
        if (checkBundleSeal(bundle, std::nullopt).bundleIdentifier != bundleID)
            return bundle;
    } catch (const SealError&) {
        return bundle;
    }
    moveEntry(bundle, installed);
    return installed;
}

} // namespace

bool isSwapScriptName(QByteArrayView name) {
    // sizeof counts the terminating zero, hence the minus one; 36 is the length of a UUID in text
    // form. With "qorvel-apps-" that makes 12 + 36 = 48.
    constexpr qsizetype folderNameSize = sizeof updateFolderPrefix - 1 + 36;
    // The 5 stands for "-", at least one digit and ".sh". Testing the size first keeps the index
    // and the slices below in range.
    if (name.size() < folderNameSize + 5 || !name.endsWith(".sh") || name[folderNameSize] != '-')
        return false;
    return isUpdateFolderName(name.first(folderNameSize)) &&
           isDigits(name.sliced(folderNameSize + 1, name.size() - folderNameSize - 4));
}

void removeSwapDebris(const InstalledApp& running) {
    try {
        const QByteArray temporary = UpdateFolder::location();
        // Without an identifier, other processes of the application could not be told apart, so
        // nothing is touched. All three tests come before the first change on disk.
        if (!running.bundleID || isSwapRunning(running.processID, temporary) ||
            isApplicationRunning(*running.bundleID, running.processID))
            return;
        // The bundle may have moved, so everything below works with the returned path and not with
        // running.bundle.
        const QByteArray bundle = restoredBackup(localPathBytes(running.bundle), *running.bundleID);
        const QByteArray folder = parentPath(bundle);
        for (const QByteArray& name : listFolder(folder)) {
            if (isStageName(name, lastComponent(bundle)))
                removeQuietly(childPath(folder, name), true);
        }
        for (const QByteArray& name : listFolder(temporary)) {
            if (isUpdateFolderName(name))
                removeQuietly(childPath(temporary, name), true);
            else if (isSwapScriptName(name))
                removeQuietly(childPath(temporary, name), false);
        }
    } catch (const std::exception&) {
        // Clearing up must never keep the application from starting.
    }
}

} // namespace tonwick::QorvelSelfUpdater
