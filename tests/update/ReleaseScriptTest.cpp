/*
 * Runs the release script under bash on a scratch build folder and checks both what it refuses and
 * what it produces. The fixture copies the built bundle, links the built tools and makes a new
 * Ed25519 key; makeRelease() writes the build settings, starts the script and keeps its error
 * text. The passing test then hands the script's output to the application's own release
 * validation and preparation, with a scripted test server answering the download, so script and
 * updater are held to one format.
 */
#include "platform/Bundle.h"
#include "platform/files/LocalFile.h"
#include "support/Ed25519TestKey.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"
#include "update/ReleaseValidation.h"
#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/InstallFixtures.h"
#include "update/selfupdater/PrepareManagedApp.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;

// The script runs on a build folder of its own: the built bundle and tools, and build settings that trust
// the test's key for the build's team.
class ReleaseScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(build));
        // The option -a keeps symbolic links and modes, so the script meets the bundle just as the
        // build left it, linked helpers included.
        ASSERT_TRUE(test::runProgram(
            "/bin/cp", {"-a", "--", QFile::encodeName(test::buildFolder() + "/Tonwick.app").toStdString(),
                        QFile::encodeName(build).toStdString()}));
        // A link is enough for the tools, and removing the folder in TearDown() deletes the link,
        // not the build's own bin folder.
        ASSERT_TRUE(QFile::link(test::buildFolder() + "/bin", build + "/bin"));
        writeKey(keyPath, pem);
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    static void writeKey(const QString& path, const QByteArray& pem) {
        QFile keyFile(path);
        ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(pem);
    }

    // Runs the script with the build settings trusting `trustedKey` for the build's team; true on success.
    bool makeRelease(const QString& team, const QString& key, const QByteArray& trustedKey) {
        // Truncating drops the settings of an earlier call, so one test can run the script with
        // different trusted keys.
        QFile cache(build + "/CMakeCache.txt");
        EXPECT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The trusted key is written as team=key in hex; the 32 bytes of an Ed25519 public key
        // become 64 digits.
        cache.write("TONWICK_DOWNLOAD_HOST:STRING=downloads.larkmoor.org\n"
                    "TONWICK_DEVELOPER_TEAM_ID:STRING=" +
                    teamID.toUtf8() + "\nTONWICK_TRUSTED_SEAL_KEYS:STRING=" + teamID.toUtf8() + "=" +
                    trustedKey.toHex() + "\n");
        // Closing flushes the settings to disk before the script starts reading them.
        cache.close();
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BUILD_DIR", build);
        script.setProcessEnvironment(environment);
        script.start("/bin/bash", {QString(TONWICK_SOURCE_DIR) + "/scripts/make-release.sh", "--key", key,
                                   "--team", team, "--output", folder + "/out"});
        // The limit is 300000 ms, five minutes, where Qt's default of 30 seconds could cut off a
        // slow run.
        EXPECT_TRUE(script.waitForFinished(300000));
        // Each run replaces the text, so a test has to look at it before it calls makeRelease()
        // again.
        errors = script.readAllStandardError().toStdString();
        // The exit code means something only after a normal exit, so a script ended by a signal
        // counts as failed.
        return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    // The order matters: members are initialised as declared, and the two paths below are built
    // from this one.
    const QString folder = test::testRoot() + "/release";
    const QString build = folder + "/build";
    const QString keyPath = folder + "/key.pem";
    const QByteArray pem = test::newEd25519PrivateKeyPem();
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
    std::string errors;
};

TEST_F(ReleaseScript, RefusesAReleaseNoInstalledCopyWouldAccept) {
    const QString otherKeyPath = folder + "/other.pem";
    writeKey(otherKeyPath, test::newEd25519PrivateKeyPem());
    // This is the public half of the key at keyPath, so the first run below is wrong only in its
    // key and the second only in its team.
    const QByteArray trusted = Ed25519PrivateKey::fromPem(pem).publicKey();
    EXPECT_FALSE(makeRelease(teamID, otherKeyPath, trusted));
    EXPECT_NE(errors.find("is not among the build's trusted seal keys"), std::string::npos) << errors;
    EXPECT_FALSE(makeRelease("QX3ZP8WN4M", keyPath, trusted));
    EXPECT_NE(errors.find("is not the build's developer team"), std::string::npos) << errors;
    // Neither refused run may leave an output folder behind.
    EXPECT_FALSE(QFileInfo::exists(folder + "/out"));
}

TEST_F(ReleaseScript, ItsReleaseOfTheBuiltBundlePassesPreparation) {
    ASSERT_TRUE(makeRelease(teamID, keyPath, Ed25519PrivateKey::fromPem(pem).publicKey())) << errors;

    const Bundle built(test::buildFolder() + "/Tonwick.app");
    const QString version = built.infoString("CFBundleShortVersionString").value_or("");
    const PublicAppRelease release =
        validateRelease(readFile(QFile::encodeName(folder + "/out/latest.json")), "tonwick");
    EXPECT_EQ(release.version, version);
    EXPECT_TRUE(release.url.path().endsWith("/Tonwick-" + version + ".zip"));

    const QByteArray archive = readFile(QFile::encodeName(folder + "/out/Tonwick-" + version + ".zip"));
    SealTrust trust;
    trust.add(teamID, Ed25519PrivateKey::fromPem(pem).publicKey());
    // The name has to equal the download host that makeRelease() writes into the build settings.
    test::HttpsTestRig rig({"downloads.larkmoor.org"});
    rig.server.enqueue(test::ScriptedAnswer::respond(200, {}, archive));
    const auto prepared = test::waitForOutcome(prepareManagedApp(
        {release.version, release.url, release.sha256, "org.larkmoor.tonwick"},
        {rig.configuration().applyTo(HttpProfile::releaseDownload(allowRedirect)), {}, trust}));
    ASSERT_TRUE(prepared.value);
    EXPECT_EQ(rig.server.requests().first().target, release.url.path(QUrl::FullyEncoded).toLatin1());
    const QString unpacked = prepared.value->app.toLocalFile();
    for (const char* helper : {"tonwick-exchange", "tonwick-cddafs"})
        EXPECT_TRUE(QFileInfo(unpacked + "/Contents/Helpers/" + helper).isExecutable()) << helper;
    for (const char* helper : {"ffmpeg", "ffprobe"}) {
        const QFileInfo copy(unpacked + "/Contents/Helpers/" + helper);
        EXPECT_FALSE(copy.isSymLink()) << helper;
        EXPECT_TRUE(copy.isExecutable()) << helper;
        // The release must hold real copies of these two, since sealing refuses links that lead
        // out of the bundle, while the build tree stays untouched.
        EXPECT_TRUE(QFileInfo(built.helperPath(helper)).isSymLink()) << "the build tree keeps its link";
    }
    QDir(prepared.value->directory.toLocalFile()).removeRecursively();
}

} // namespace
} // namespace tonwick
