#include "platform/Bundle.h"
#include "platform/LocalFile.h"
#include "platform/ZipArchive.h"
#include "support/Ed25519TestKey.h"
#include "support/TestEnvironment.h"
#include "update/ReleaseValidation.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;

class ReleaseScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder + "/unpacked")); }
    void TearDown() override { QDir(folder).removeRecursively(); }

    const QString folder = test::testRoot() + "/release";
    const QString teamID = "TESTTEAM01";
};

TEST_F(ReleaseScript, SealsAndPacksTheBuiltBundleWithItsFeedRecord) {
    const QByteArray pem = test::newEd25519PrivateKeyPem();
    const QString keyPath = folder + "/key.pem";
    QFile keyFile(keyPath);
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(pem);
    keyFile.close();

    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("BUILD_DIR", test::buildFolder());
    script.setProcessEnvironment(environment);
    script.start("/bin/bash", {QString(TONWICK_SOURCE_DIR) + "/scripts/make-release.sh", "--key", keyPath,
                               "--team", teamID, "--output", folder + "/out"});
    ASSERT_TRUE(script.waitForFinished(300000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    const Bundle built(test::buildFolder() + "/Tonwick.app");
    const QString version = built.infoString("CFBundleShortVersionString").value_or("");
    const PublicAppRelease release =
        validateRelease(readFile(QFile::encodeName(folder + "/out/latest.json")), "tonwick");
    EXPECT_EQ(release.version, version);
    EXPECT_TRUE(release.url.path().endsWith("/Tonwick-" + version + ".zip"));

    const QByteArray archivePath = QFile::encodeName(folder + "/out/Tonwick-" + version + ".zip");
    Sha256 hash;
    hash.add(readFile(archivePath));
    EXPECT_EQ(hash.finishHex(), release.sha256.toLatin1());

    const FileDescriptor archive = openForReading(archivePath);
    for (const ZipEntry& entry : listZipArchive(archive.get()))
        EXPECT_TRUE(entry.name.startsWith("Tonwick.app/")) << entry.name.toStdString();
    extractZipArchive(archive.get(), QFile::encodeName(folder + "/unpacked"));
    const QString unpacked = folder + "/unpacked/Tonwick.app";
    SealTrust trust;
    trust.add(teamID, Ed25519PrivateKey::fromPem(pem).publicKey());
    EXPECT_NO_THROW(
        checkBundleSeal(QFile::encodeName(unpacked), SealRequirement{teamID, "org.larkmoor.tonwick", trust}));
    for (const char* helper : {"ffmpeg", "ffprobe"}) {
        const QFileInfo copy(unpacked + "/Contents/Helpers/" + helper);
        EXPECT_FALSE(copy.isSymLink()) << helper;
        EXPECT_TRUE(copy.isExecutable()) << helper;
        EXPECT_TRUE(QFileInfo(built.helperPath(helper)).isSymLink()) << "the build tree keeps its link";
    }
}

} // namespace
} // namespace tonwick
