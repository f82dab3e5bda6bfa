#pragma once
// Whether an application is running, told by the programs of the system's processes.

#include <QString>
#include <QtGlobal>

namespace tonwick::QorvelSelfUpdater {

// True when the program of some process this one may examine lies inside a bundle (a folder "NAME.app",
// however deep) whose Info.plist has the "CFBundleIdentifier" bundleID. A program deleted since it was
// started still counts while its bundle folder is there. The process exceptProcessID, when given, does not
// count.
bool isApplicationRunning(const QString& bundleID, qint64 exceptProcessID = 0);

} // namespace tonwick::QorvelSelfUpdater
