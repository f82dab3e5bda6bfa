#include "update/AppUpdate.h"

#include "platform/Digest.h"
#include "platform/work/ChildProcess.h"
#include "support/HttpsTestRig.h"
#include "support/TestEnvironment.h"
#include "support/ZipWriter.h"
#include "update/AppUpdateAlerts.h"
#include "update/ReleaseFeed.h"
#include "update/selfupdater/BundleFixtures.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/InstallFixtures.h"
#include "update/selfupdater/PrepareManagedApp.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SealFixtures.h"
#include "update/selfupdater/SelfUpdateSchedule.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;
using test::ScriptedAnswer;

// Answers the offer with "Download and Restart" and records what it showed and the end of the application.
class AcceptingPresenter final : public UpdatePresenter {
public:
    // Gives the same answer to an error alert as to the offer, so the test has to assert that
    // exactly one alert was shown.
    QCoro::Task<int> runAlert(UpdateAlert alert) override {
        alerts.append(alert);
        co_return appUpdateAlerts::downloadAndRestart;
    }
    void terminateApplication() override { ++terminations; }

    QList<UpdateAlert> alerts;
    int terminations = 0;
};

// The feed and the download host over HTTPS through the proxy, a release sealed at test time, the real
// preparation and the real swap script; the process the script waits for stands in for the application.
TEST(AppUpdateEndToEnd, AnAcceptedReleaseIsDownloadedVerifiedAndHandedToTheSwapScript) {
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
    const test::SealKey key = test::newSealKey(teamID);
    const QString identifier = "org.larkmoor.tonwick";
    const QString applications = test::temporaryFolder() + "/Applications";
    const QString installed = test::writeRecordingBundle(applications + "/Tonwick.app", identifier, "2.0");

    // Built below the test root, not in the temporary folder, whose entries are listed further
    // down. The bundle is written, then sealed, then zipped, so that the archive carries the seal.
    const QString release = test::testRoot() + "/release/Tonwick.app";
    test::writeRecordingBundle(release, identifier, "2.1");
    sealBundle(QFile::encodeName(release), key.key, teamID);
    test::ZipWriter zip;
    zip.addTree(release, "Tonwick.app");
    // The record's checksum and the served body come from these same bytes.
    const QByteArray archive = zip.finish();
    const QByteArray record = R"({"version": "2.1",
        "url": "https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick-2.1.zip",
        "notes": "Sealed at test time.", "sha256": ")" +
                              digestOf(archive, DigestAlgorithm::sha256).toHex() + "\"}";

    test::HttpsTestRig rig{{"larkmoor.org", "*.larkmoor.org"}};
    // Answers are used in the order they are queued: the check asks for the record first and for
    // the archive second.
    rig.server.enqueue(ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, record));
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));
    const test::HttpTestConfiguration network = rig.configuration();
    // Has to outlast the check. If it ended sooner, the swap could happen before the test sees
    // that version 2.0 is still installed.
    ChildProcess standIn = ChildProcess::spawn("/bin/sleep", {"60"}, STDERR_FILENO, STDERR_FILENO);

    AppUpdate::Setup setup;
    setup.defaults = std::make_shared<QSettings>(test::testRoot() + "/end-to-end.ini", QSettings::IniFormat);
    setup.fetchRelease = [network](QString product, std::stop_token token) {
        return fetchLatestRelease(std::move(product), std::move(token),
                                  network.applyTo(HttpProfile::releaseFeed()));
    };
    setup.prepareUpdate = [network, trust = key.trust](PublicAppRelease offered, QString bundleID,
                                                       std::stop_token token) {
        return prepareManagedApp({offered.version, offered.url, offered.sha256, std::move(bundleID)},
                                 {network.applyTo(HttpProfile::releaseDownload(allowRedirect)), {}, trust},
                                 std::move(token));
    };
    // With the test's own process ID, the script would wait for a process that is itself waiting
    // for the swap.
    const InstalledApp running{QUrl::fromLocalFile(installed), identifier, standIn.processID(),
                               test::exchangeHelper()};
    setup.scheduleUpdate = [trust = key.trust, running](const QorvelPreparedApp& update,
                                                        const AppUpdate::CanRestart& shouldSchedule) {
        scheduleSelfUpdate(update, AfterSwap::relaunch, RelaunchActivation::activate, shouldSchedule, trust,
                           running);
    };
    setup.bundle = Bundle(installed);
    const auto presenter = std::make_shared<AcceptingPresenter>();
    AppUpdate checker(presenter, std::move(setup));

    QCoro::waitFor(checker.checkForUpdates(false, [] { return true; }));
    ASSERT_EQ(presenter->alerts.size(), 1);
    EXPECT_EQ(presenter->alerts.first().messageText, "Tonwick 2.1 is available");
    EXPECT_EQ(presenter->alerts.first().informativeText, "You have version 2.0.\n\nSealed at test time.");
    EXPECT_EQ(presenter->terminations, 1);
    EXPECT_EQ(rig.proxy.tunnelledHosts(), QStringList({"updates.larkmoor.org", "downloads.larkmoor.org"}));
    ASSERT_EQ(rig.server.requests().size(), 2);
    EXPECT_EQ(rig.server.requests().at(0).target, "/tonwick/latest.json");
    EXPECT_EQ(rig.server.requests().at(1).target, "/utilities/tonwick/2.1/Tonwick-2.1.zip");

    // The script waits for the application's process, next to the update folder it was handed.
    const QStringList scheduled =
        QDir(test::temporaryFolder()).entryList({"qorvel-apps-*"}, QDir::AllEntries);
    // QDir sorts by name unless told otherwise; the checks below rely on the folder coming before
    // the script.
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_TRUE(scheduled.at(1).endsWith("-" + QString::number(standIn.processID()) + ".sh"));
    EXPECT_TRUE(QFileInfo(test::temporaryFolder() + "/" + scheduled.at(0) + "/unpacked/Tonwick.app").isDir());
    EXPECT_EQ(test::bundleVersion(installed), "2.0");

    // Once the application has ended, the new version is in place and started; nothing is left behind.
    standIn.terminate();
    // A child that has ended keeps its process ID until it is reaped, so a script watching that ID
    // could go on waiting.
    standIn.reap();
    EXPECT_EQ(test::awaitRelaunchRecord(installed), QStringList{"2.1"});
    EXPECT_EQ(test::bundleVersion(installed), "2.1");
    // The new version may start before the script has finished clearing up, so the folder is
    // polled for up to 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return test::folderEntries(test::temporaryFolder()) == QStringList{"Applications"}; }, 30000));
    std::filesystem::remove_all(QFile::encodeName(applications).toStdString());
    QDir(test::testRoot() + "/release").removeRecursively();
}

} // namespace
} // namespace tonwick
