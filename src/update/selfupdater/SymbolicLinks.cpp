/*
 * Collects the links of the bundle in one walk and only then judges them, because a link may lead
 * through another one that the walk meets later.
 */
#include "update/selfupdater/SymbolicLinks.h"

#include "platform/files/NoFollowWalk.h"
#include "update/selfupdater/BundleLinks.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <map>

namespace tonwick::QorvelSelfUpdater {

void verifySymbolicLinks(const QByteArray& root) {
    std::map<QByteArray, QByteArray> links;
    walkWithoutFollowing(root, [&links](const WalkedEntry& entry, int) {
        if (entry.kind == WalkedEntry::Kind::symbolicLink)
            links.emplace(entry.path, entry.linkTarget);
    });
    // With no links the loop does nothing and the bundle passes.
    for (const auto& [path, target] : links)
        if (!linkStaysInside(links, path))
            throw QorvelManagedInstallError(QorvelManagedInstallError::unsafeArchive);
}

} // namespace tonwick::QorvelSelfUpdater
