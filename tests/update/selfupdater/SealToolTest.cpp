#include "BundleFixtures.h"
#include "SealFixtures.h"
#include "support/Ed25519TestKey.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/Ed25519.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

struct ToolRun {
    int exitCode;
    QByteArray output;
    QByteArray errors;
};

ToolRun runSealTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(test::buildFolder() + "/bin/tonwick-seal", arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

class SealTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(keyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pem);
        file.close();
        test::writeSealedBundle(bundle, nullptr);
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    const QString folder = test::testRoot() + "/tool";
    const QString keyPath = folder + "/key.pem";
    const QString bundle = folder + "/Tonwick.app";
    const QByteArray pem = test::newEd25519PrivateKeyPem();
};

TEST_F(SealTool, SignsVerifiesAndPrintsThePublicKey) {
    const ToolRun pubkey = runSealTool({"pubkey", "--key", keyPath});
    ASSERT_EQ(pubkey.exitCode, 0) << pubkey.errors.toStdString();
    const QByteArray publicKey = QorvelSelfUpdater::Ed25519PrivateKey::fromPem(pem).publicKey().toHex();
    EXPECT_EQ(pubkey.output, publicKey + "\n");

    const ToolRun sign = runSealTool({"sign", "--key", keyPath, "--team", test::testTeamID, bundle});
    ASSERT_EQ(sign.exitCode, 0) << sign.errors.toStdString();
    const QString trusted = test::testTeamID + "=" + QString::fromLatin1(publicKey);
    const QString otherKey = test::testTeamID + "=" + QString(64, u'0');
    EXPECT_EQ(runSealTool({"verify", "--trust", trusted, bundle}).exitCode, 0);
    EXPECT_EQ(runSealTool({"verify", "--trust", otherKey, "--trust", trusted, bundle}).exitCode, 0);
    EXPECT_EQ(runSealTool({"verify", "--trust", otherKey, bundle}).exitCode, 1);
    EXPECT_EQ(
        runSealTool({"verify", "--trust", "OTHERTEAM2=" + QString::fromLatin1(publicKey), bundle}).exitCode,
        1);

    test::writeBundleFile(bundle, "Contents/Resources/added.txt", "x");
    const ToolRun tampered = runSealTool({"verify", "--trust", trusted, bundle});
    EXPECT_EQ(tampered.exitCode, 1);
    EXPECT_TRUE(tampered.errors.contains("\"Contents/Resources/added.txt\" is not in the seal"))
        << tampered.errors.toStdString();
}

TEST_F(SealTool, RefusesBadArguments) {
    const QStringList refused[] = {
        {},
        {"seal", bundle},
        {"sign", "--key", keyPath, bundle},
        {"sign", "--team", test::testTeamID, bundle},
        {"sign", "--key", keyPath, "--team", test::testTeamID},
        {"verify", bundle},
        {"pubkey"},
        {"pubkey", "--key"},
    };
    for (const QStringList& arguments : refused)
        EXPECT_EQ(runSealTool(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(runSealTool({"sign", "--key", keyPath, "--team", "lower-case", bundle}).exitCode, 1);
    EXPECT_EQ(runSealTool({"pubkey", "--key", folder + "/missing.pem"}).exitCode, 1);
    EXPECT_EQ(runSealTool({"pubkey", "--key", bundle + "/Contents/Info.plist"}).exitCode, 1);
}

} // namespace
} // namespace tonwick
