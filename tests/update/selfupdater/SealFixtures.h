#pragma once
// Seal keys made at test time, and a small sealed bundle.

#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/SealTrust.h"

#include <QByteArray>
#include <QString>

namespace tonwick::test {

inline const QString testTeamID = "TESTTEAM01";

// A key pair for tests: the key and a trust that holds its public key for the team.
struct SealKey {
    QorvelSelfUpdater::Ed25519PrivateKey key;
    QorvelSelfUpdater::SealTrust trust;
};
SealKey newSealKey(const QString& teamID = testTeamID);

// A bundle with Info.plist, an executable, a helper reached through a relative link, a resource folder and
// an empty folder; sealed with the key for the team unless `key` is null.
QString writeSealedBundle(const QString& root, const QorvelSelfUpdater::Ed25519PrivateKey* key,
                          const QString& teamID = testTeamID);

} // namespace tonwick::test
