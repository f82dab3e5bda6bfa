#pragma once
// The identity check of an update bundle: its Info.plist names the expected application and version.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// Whether a file name names a bundle: its extension, after a dot that does not begin it, is exactly "app".
bool isBundleName(const QByteArray& name);

// The running application's bundle identifier, when its Info.plist has one.
std::optional<QString> runningBundleIdentifier();

// Throws QorvelSelfUpdaterError::wrongApp unless Contents/Info.plist of the bundle at the file URL has the
// "CFBundleIdentifier" expectedBundleID (absent: the running application's, which must exist) and the
// "CFBundleShortVersionString" expectedVersion, both compared as exact text.
void verifyIdentity(const QUrl& bundle, const QString& expectedVersion,
                    const std::optional<QString>& expectedBundleID);

} // namespace tonwick::QorvelSelfUpdater
