/*
 * Builds the swap script from fixed fragments: wait for the process, replace the bundle, relaunch,
 * clean up. Only the process id and the relaunch line are put into the text; the bundles arrive as
 * "$1" and "$2", so their paths need no quoting here.
 */
#include "update/selfupdater/SwapScript.h"

namespace tonwick::QorvelSelfUpdater {
namespace {

// Waits for the process whose id follows.
constexpr char scriptHead[] = R"sh(#!/bin/sh
update_root="$(/usr/bin/dirname -- "$(/usr/bin/dirname -- "$1")")"
while kill -0 )sh";

// "kill -0" sends no signal and merely tests whether the process can be signalled, here five times
// a second at most.
constexpr char waitEnd[] = R"sh( 2>/dev/null; do /bin/sleep 0.2; done
)sh";

constexpr char preparedUpdateName[] = R"sh(h='[0123456789ABCDEF]'
case "$update_root" in
  */qorvel-apps-$h$h$h$h$h$h$h$h-$h$h$h$h-$h$h$h$h-$h$h$h$h-$h$h$h$h$h$h$h$h$h$h$h$h))sh";

constexpr char workFolderName[] = R"sh(case "$update_root" in
  */?*-)sh";

// Runs only if the case pattern before it matched, and spares a link. The script deletes itself
// last.
constexpr char cleanUp[] = R"sh(
    [ -L "$update_root" ] || /bin/rm -rf -- "$update_root" ;;
esac
/bin/rm -f -- "$0")sh";

} // namespace

QString relaunchLine(const std::optional<QUrl>& document, RelaunchActivation activation) {
    (void)activation;
    // "setsid -f" starts the application in a session of its own, so it does not depend on the
    // script that ends right after.
    QString line = R"sh(/usr/bin/setsid -f -- "$2/Contents/MacOS/Tonwick")sh";
    if (document)
        line += R"sh( "$3")sh";
    return line;
}

QString swapScript(qint64 processID, const QString& relaunch, SwapFolder folder) {
    const QString process = QString::number(processID);
    const QString folderName = folder == SwapFolder::preparedUpdate
                                   ? QString::fromUtf8(preparedUpdateName)
                                   : QString::fromUtf8(workFolderName) + process + ')';
    return QString::fromUtf8(scriptHead) + process + QString::fromUtf8(waitEnd) + '\n' +
           QString::fromUtf8(replacementCommands) + '\n' + relaunch + '\n' + folderName +
           QString::fromUtf8(cleanUp);
}

} // namespace tonwick::QorvelSelfUpdater
