#pragma once
// The check of an update archive's entry names before anything is extracted, and the bounds of what an
// update archive may hold.

#include "platform/archives/ZipArchive.h"

#include <vector>

namespace tonwick::QorvelSelfUpdater {

// Far above any release: today's bundle holds ten entries and about 100 MB, most of it the executable.
inline constexpr ZipLimits updateArchiveLimits{
    .entries = 20'000, .totalSize = qint64{2} << 30, .entrySize = qint64{1} << 30};

// Throws QorvelManagedInstallError::unsafeArchive for an archive without entries and at the first entry
// whose name holds a backslash or a control character or is no plain relative name (isPlainRelativeName:
// a leading "/", an empty, "." or ".." component; "a..b" passes).
void verifyArchiveListing(const std::vector<ZipEntry>& entries);

} // namespace tonwick::QorvelSelfUpdater
