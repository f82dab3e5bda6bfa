#include "update/selfupdater/SwapScript.h"

namespace tonwick::QorvelSelfUpdater {
namespace {

// Waits for the process whose id follows.
constexpr char scriptHead[] = R"sh(#!/bin/sh
update_root="$(/usr/bin/dirname -- "$(/usr/bin/dirname -- "$1")")"
while kill -0 )sh";

constexpr char waitEnd[] = R"sh( 2>/dev/null; do /bin/sleep 0.2; done
)sh";

// The update folder goes only when its name is that of an update folder and it is no link.
constexpr char cleanUp[] = R"sh(h='[0123456789ABCDEF]'
case "$update_root" in
  */qorvel-apps-$h$h$h$h$h$h$h$h-$h$h$h$h-$h$h$h$h-$h$h$h$h-$h$h$h$h$h$h$h$h$h$h$h$h)
    [ -L "$update_root" ] || /bin/rm -rf -- "$update_root" ;;
esac
/bin/rm -f -- "$0")sh";

} // namespace

QString relaunchLine(const std::optional<QUrl>& document, bool activate) {
    (void)activate;
    QString line = R"sh(/usr/bin/setsid -f -- "$2/Contents/MacOS/Tonwick")sh";
    if (document)
        line += R"sh( "$3")sh";
    return line;
}

QString swapScript(qint64 processID, const QString& relaunch) {
    return QString::fromUtf8(scriptHead) + QString::number(processID) + QString::fromUtf8(waitEnd) + '\n' +
           QString::fromUtf8(replacementCommands) + '\n' + relaunch + '\n' + QString::fromUtf8(cleanUp);
}

} // namespace tonwick::QorvelSelfUpdater
