/*
 * Runs the release script on the built application bundle and takes its output through validation,
 * download and preparation. A fresh Ed25519 key signs the release, and the trust given to the
 * preparation gets that key's public half for the default team. The feed record written by the
 * script supplies version, address and checksum, and a test HTTPS server answers the download with
 * the zip from the same run. The bundle must already stand in the build folder.
 */
#include "platform/Bundle.h"
#include "platform/LocalFile.h"
#include "support/Ed25519TestKey.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"
#include "update/ReleaseValidation.h"
#include "update/selfupdater/Ed25519.h"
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

class ReleaseScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
    void TearDown() override { QDir(folder).removeRecursively(); }

    const QString folder = test::testRoot() + "/release";
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
};

TEST_F(ReleaseScript, ItsReleaseOfTheBuiltBundlePassesPreparation) {
    const QByteArray pem = test::newEd25519PrivateKeyPem();
    const QString keyPath = folder + "/key.pem";
    QFile keyFile(keyPath);
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
    // The write is buffered, so the file has to be closed before bash reads the key from it.
    keyFile.write(pem);
    keyFile.close();

    QProcess script;
    // setProcessEnvironment replaces the whole environment, so BUILD_DIR is added to a copy of the
    // current one; otherwise the script would lose PATH and the like.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("BUILD_DIR", test::buildFolder());
    script.setProcessEnvironment(environment);
    script.start("/bin/bash", {QString(TONWICK_SOURCE_DIR) + "/scripts/make-release.sh", "--key", keyPath,
                               "--team", teamID, "--output", folder + "/out"});
    // Waits up to five minutes; the default limit of 30 seconds could end the wait while the
    // script is still at work.
    ASSERT_TRUE(script.waitForFinished(300000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    const Bundle built(test::buildFolder() + "/Tonwick.app");
    const QString version = built.infoString("CFBundleShortVersionString").value_or("");
    const PublicAppRelease release =
        validateRelease(readFile(QFile::encodeName(folder + "/out/latest.json")), "tonwick");
    EXPECT_EQ(release.version, version);
    EXPECT_TRUE(release.url.path().endsWith("/Tonwick-" + version + ".zip"));

    const QByteArray archive = readFile(QFile::encodeName(folder + "/out/Tonwick-" + version + ".zip"));
    SealTrust trust;
    trust.add(teamID, Ed25519PrivateKey::fromPem(pem).publicKey());
    test::HttpsTestRig rig({"downloads.larkmoor.org"});
    // The answer is queued before the preparation starts, so it is there when the request arrives.
    rig.server.enqueue(test::ScriptedAnswer::respond(200, {}, archive));
    const auto prepared = test::waitForOutcome(prepareManagedApp(
        release.version, release.url, release.sha256, "org.larkmoor.tonwick",
        rig.configuration().applyTo(HttpProfile::releaseDownload(allowRedirect)), {}, trust));
    ASSERT_TRUE(prepared.value);
    EXPECT_EQ(rig.server.requests().first().target, release.url.path(QUrl::FullyEncoded).toLatin1());
    const QString unpacked = prepared.value->app.toLocalFile();
    for (const char* helper : {"ffmpeg", "ffprobe"}) {
        // isSymLink looks at the entry itself while isExecutable follows a link, so both are
        // needed to show that the zip holds the program and not a link to it.
        const QFileInfo copy(unpacked + "/Contents/Helpers/" + helper);
        EXPECT_FALSE(copy.isSymLink()) << helper;
        EXPECT_TRUE(copy.isExecutable()) << helper;
        EXPECT_TRUE(QFileInfo(built.helperPath(helper)).isSymLink()) << "the build tree keeps its link";
    }
    // TearDown removes just the test's own folder, so the directory made by the preparation is
    // cleared here.
    QDir(prepared.value->directory.toLocalFile()).removeRecursively();
}

} // namespace
} // namespace tonwick
