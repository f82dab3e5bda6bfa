/*
 * Judges an archive by its entry names alone: one unacceptable name, or no entry, refuses the
 * whole archive.
 */
#include "update/selfupdater/ArchiveListing.h"

#include "update/selfupdater/SelfUpdaterErrors.h"

#include <algorithm>

namespace tonwick::QorvelSelfUpdater {
namespace {

bool isHarmlessName(const QByteArray& name) {
    const bool hasForbiddenByte = std::ranges::any_of(name, [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value == '\\' || value < 0x20 || value == 0x7f;
    });
    return !hasForbiddenByte && isPlainRelativeName(name);
}

} // namespace

void verifyArchiveListing(const std::vector<ZipEntry>& entries) {
    // The empty case needs its own test because all_of is true for an empty range, which would let
    // an archive without entries pass.
    if (entries.empty() ||
        !std::ranges::all_of(entries, [](const ZipEntry& entry) { return isHarmlessName(entry.name); }))
        throw QorvelManagedInstallError(QorvelManagedInstallError::unsafeArchive);
}

} // namespace tonwick::QorvelSelfUpdater
