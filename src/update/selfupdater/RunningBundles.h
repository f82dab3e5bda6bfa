#pragma once
// Whether an application is running, told by the programs of the system's processes.

#include <QString>

namespace tonwick::QorvelSelfUpdater {

// True when the program of some process this one may examine lies inside a bundle (a folder "NAME.app",
// however deep) whose Info.plist has the "CFBundleIdentifier" bundleID. A program deleted since it was
// started still counts while its bundle folder is there.
bool isApplicationRunning(const QString& bundleID);

} // namespace tonwick::QorvelSelfUpdater
