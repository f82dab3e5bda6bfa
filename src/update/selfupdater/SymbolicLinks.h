#pragma once
// The check of the symbolic links inside an unpacked bundle.

#include <QByteArray>

namespace tonwick::QorvelSelfUpdater {

// Walks the bundle at root without following links and throws QorvelManagedInstallError::unsafeArchive at
// the first link that is absolute or does not lead strictly inside the bundle, also through other links.
// File-system errors of the walk propagate.
void verifySymbolicLinks(const QByteArray& root);

} // namespace tonwick::QorvelSelfUpdater
