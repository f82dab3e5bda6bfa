/*
 * Decides whether a bundle is the expected application in the expected version by comparing two
 * Info.plist values with what the caller asks for, falling back on the running application's
 * identifier.
 */
#include "update/selfupdater/BundleIdentity.h"

#include "platform/Bundle.h"
#include "platform/files/LocalPath.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QFile>

namespace tonwick::QorvelSelfUpdater {

bool isBundleName(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    // Position 0 is excluded along with "not found" (-1): "A.app" passes, ".app" and "A.app.old"
    // do not.
    return dot > 0 && name.mid(dot + 1) == "app";
}

std::optional<QString> runningBundleIdentifier() {
    return Bundle::main().infoString("CFBundleIdentifier");
}

void verifyIdentity(const QUrl& bundle, const QString& expectedVersion,
                    const std::optional<QString>& expectedBundleID) {
    const Bundle candidate(QFile::decodeName(localPathBytes(bundle)));
    const std::optional<QString> expected = expectedBundleID ? expectedBundleID : runningBundleIdentifier();
    const std::optional<QString> identifier = candidate.infoString("CFBundleIdentifier");
    // Absence is tested first, so two missing identifiers never count as a match.
    if (!expected || !identifier || *identifier != *expected)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::wrongApp);
    // A missing version compares unequal to any text and is refused too.
    if (candidate.infoString("CFBundleShortVersionString") != expectedVersion)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::wrongApp);
}

} // namespace tonwick::QorvelSelfUpdater
