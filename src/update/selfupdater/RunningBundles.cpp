/*
 * Tells whether an application runs by climbing from each process's program path towards the root
 * and comparing the identifier of every bundle folder met on the way.
 */
#include "update/selfupdater/RunningBundles.h"

#include "platform/Bundle.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/work/RunningPrograms.h"

#include <QFile>

namespace tonwick::QorvelSelfUpdater {
namespace {

bool liesInBundleOf(QByteArray program, const QString& bundleID) {
    const QByteArray deleted = " (deleted)";
    // Linux appends this suffix to the program path of a process whose file was unlinked.
    if (program.endsWith(deleted))
        program.chop(deleted.size());
    // For "/opt/A.app/Contents/MacOS/A" this visits MacOS, Contents, A.app and opt. Climbing on
    // past a bundle that does not match lets a helper nested in another bundle count for the outer
    // one too.
    for (QByteArray folder = parentPath(program); folder != "/"; folder = parentPath(folder)) {
        if (isPackageName(lastComponent(folder)) &&
            Bundle(QFile::decodeName(folder)).infoString("CFBundleIdentifier") == bundleID)
            return true;
    }
    return false;
}

} // namespace

bool isApplicationRunning(const QString& bundleID, qint64 exceptProcessID) {
    for (const RunningProcess& process : runningProcesses()) {
        if (process.processID != exceptProcessID && !process.program.isEmpty() &&
            liesInBundleOf(process.program, bundleID))
            return true;
    }
    return false;
}

} // namespace tonwick::QorvelSelfUpdater
