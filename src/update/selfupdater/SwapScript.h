#pragma once
// The swap script: a /bin/sh script that waits for the application's process to end, swaps the new bundle
// ("$1") in at the installed bundle's path ("$2") in one exchange (two renames with a restore where the file
// system cannot exchange), relaunches the application and deletes the update folder and itself. Only the
// process id is written into its text; every path reaches it as an argument, and every tool is named by its
// absolute path.

#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// The program the swap runs, copied from the running bundle's Contents/Helpers into the folder two levels
// above "$1" before the application quits.
inline constexpr char exchangeHelperName[] = "tonwick-exchange";

// The swap itself. "$2" is replaced only while no backup "$2.bak" exists. The copy is staged beside it, so
// on the same volume, flushed to the disk, and swapped in by one exchange of the two entries, so the
// installed path is never empty; only where the file system cannot exchange entries (status 3) does it take
// two renames with a restore. Termination, hang-up and interrupt signals are ignored while it runs.
inline constexpr char replacementCommands[] =
    R"sh(trap '' TERM HUP INT
if [ -d "$2" ] && [ ! -e "$2.bak" ] && [ ! -L "$2.bak" ]; then
  stage="$(/bin/mktemp -d -- "$2.stage.XXXXXX")"
  if [ -n "$stage" ]; then
    if /bin/cp -a -T -- "$1" "$stage/app" 2>/dev/null && /bin/sync -f -- "$stage/app" 2>/dev/null; then
      "$update_root/tonwick-exchange" "$stage/app" "$2" 2>/dev/null; exchange=$?
      if [ "$exchange" -eq 3 ] && /bin/mv -T -- "$2" "$2.bak" 2>/dev/null; then
        if /bin/mv -T -- "$stage/app" "$2" 2>/dev/null; then
          /bin/rm -rf -- "$2.bak"
        else
          /bin/mv -T -- "$2.bak" "$2" 2>/dev/null
        fi
      fi
    fi
    /bin/rm -rf -- "$stage"
  fi
fi
trap - TERM HUP INT)sh";

// Whether a relaunched application comes to the front or starts behind the windows in front.
enum class RelaunchActivation { activate, background };

// The line that starts the application of the bundle "$2" in a session of its own, with the absolute
// path of `document` ("$3") as its argument when one is given. Linux has no way to start a program behind
// the windows in front, so the activation leaves the line as it is.
QString relaunchLine(const std::optional<QUrl>& document, RelaunchActivation activation);

// The folder two levels above "$1" that the script deletes when it is done, if its name is that of such a
// folder and it is no link: a prepared update's "qorvel-apps-" + UUID, or the one-step install's work folder,
// whose name ends in "-" and the process id.
enum class SwapFolder { preparedUpdate, workFolder };

// The whole script for the process processID; `relaunch` is its relaunch line, or empty for none.
QString swapScript(qint64 processID, const QString& relaunch, SwapFolder folder = SwapFolder::preparedUpdate);

} // namespace tonwick::QorvelSelfUpdater
