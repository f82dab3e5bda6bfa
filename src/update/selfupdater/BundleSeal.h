#pragma once
// The bundle seal: a manifest of everything the bundle holds, signed with the maker's Ed25519 key, in
// Contents/_CodeSignature. A sealed bundle passes the check only while every file, folder and link is
// exactly what was sealed.

#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/SealManifest.h"
#include "update/selfupdater/SealTrust.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick::QorvelSelfUpdater {

// What the full check asks of a seal besides the bundle's integrity.
struct SealRequirement {
    QString teamID;
    QString bundleIdentifier;
    SealTrust trust;
};

// Seals the bundle at root as it is now for the team, replacing an earlier seal: writes seal.json (the
// manifest, with the identifier and short version of the bundle's Info.plist) and seal.sig. Throws SealError
// when the bundle holds what no seal allows or its Info.plist lacks either value, std::invalid_argument for
// a malformed team identifier; file-system errors propagate.
SealManifest sealBundle(const QByteArray& root, const Ed25519PrivateKey& key, const QString& teamID);

// Checks that the bundle at root holds exactly what its seal lists and that its Info.plist names the seal's
// identifier and version. With a requirement, first that seal.sig is a signature of the manifest by a key
// trusted for the required team, then that the manifest names that team and bundle identifier. Returns the
// manifest; throws SealError, also for a bundle that cannot be read.
SealManifest checkBundleSeal(const QByteArray& root, const std::optional<SealRequirement>& requirement);

} // namespace tonwick::QorvelSelfUpdater
