#pragma once
// The check of an update archive's entry names before anything is extracted.

#include "platform/ZipArchive.h"

#include <vector>

namespace tonwick::QorvelSelfUpdater {

// Throws QorvelManagedInstallError::unsafeArchive for an archive without entries and at the first entry
// whose name starts with "/", holds a backslash or a control character, or has ".." as a component (empty
// components ignored: "a..b" passes).
void verifyArchiveListing(const std::vector<ZipEntry>& entries);

} // namespace tonwick::QorvelSelfUpdater
