#include "SealFixtures.h"

#include "BundleFixtures.h"
#include "support/Ed25519TestKey.h"
#include "update/selfupdater/BundleSeal.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tonwick::test {

SealKey newSealKey(const QString& teamID) {
    auto key = QorvelSelfUpdater::Ed25519PrivateKey::fromPem(newEd25519PrivateKeyPem());
    QorvelSelfUpdater::SealTrust trust;
    trust.add(teamID, key.publicKey());
    return {std::move(key), std::move(trust)};
}

QString writeSealedBundle(const QString& root, const QorvelSelfUpdater::Ed25519PrivateKey* key,
                          const QString& teamID) {
    writeBundle(root, {.identifier = "org.larkmoor.tonwick", .version = "2.0"});
    writeBundleFile(root, "Contents/Libraries/tool",
                    "\x7f"
                    "ELF tool",
                    true);
    writeBundleFile(root, "Contents/Resources/en.lproj/Strings.txt", "Hello");
    EXPECT_TRUE(QDir().mkpath(root + "/Contents/Resources/Empty"));
    EXPECT_TRUE(QDir().mkpath(root + "/Contents/Helpers"));
    EXPECT_TRUE(QFile::link("../Libraries/tool", root + "/Contents/Helpers/tool"));
    if (key)
        QorvelSelfUpdater::sealBundle(QFile::encodeName(root), *key, teamID);
    return root;
}

} // namespace tonwick::test
