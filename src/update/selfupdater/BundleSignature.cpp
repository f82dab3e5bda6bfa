#include "update/selfupdater/BundleSignature.h"

#include "platform/files/LocalPath.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

namespace tonwick::QorvelSelfUpdater {

void verifySignature(const QUrl& bundle, const QString& teamID,
                     const std::optional<QString>& expectedBundleID, const SealTrust& trust) {
    const std::optional<QString> expected = expectedBundleID ? expectedBundleID : runningBundleIdentifier();
    if (!expected)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::badSignature);
    try {
        // The seal check reads the Info.plist identifier only after the walk has refused FIFOs and devices.
        checkBundleSeal(localPathBytes(bundle), SealRequirement{teamID, *expected, trust});
    } catch (const std::exception&) {
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::badSignature);
    }
}

} // namespace tonwick::QorvelSelfUpdater
