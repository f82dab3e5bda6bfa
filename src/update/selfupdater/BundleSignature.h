#pragma once
// The check that a bundle is the maker's sealed build of this application.

#include "update/selfupdater/SealTrust.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// Throws QorvelSelfUpdaterError::badSignature unless the bundle at the file URL has the bundle identifier
// expectedBundleID (absent: the running application's, which must exist) and a seal signed by a key that
// `trust` holds for teamID, naming that team and identifier, and the bundle holds exactly what was sealed.
void verifySignature(const QUrl& bundle, const QString& teamID,
                     const std::optional<QString>& expectedBundleID,
                     const SealTrust& trust = SealTrust::builtIn());

} // namespace tonwick::QorvelSelfUpdater
