#include "update/selfupdater/SelfUpdateSchedule.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"
#include "platform/work/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <ostream>
#include <stdexcept>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;
using test::bundleVersion;
using test::folderEntries;

const QString teamID = QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));

// An installed copy (1.0) in its own folder of TMPDIR and a sealed update to 2.0 prepared for it.
struct Scheduling {
    test::SealKey key = test::newSealKey(teamID);
    QString folder = test::temporaryFolder() + "/Applications";
    QString installedBundle = folder + "/Tonwick.app";
    QString identifier = test::uniqueBundleID();
    QorvelPreparedApp update;
    SealTrust trust = key.trust;
    InstalledApp installed;
    bool scheduleNow = true;

    Scheduling() {
        test::writeRecordingBundle(installedBundle, identifier, "1.0");
        update =
            test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", identifier, "2.0", &key.key);
        installed = {fileUrlFromPathBytes(QFile::encodeName(installedBundle)), identifier, 0,
                     test::exchangeHelper()};
    }

    // The installed copy at another place instead.
    void moveInstalledBundle(const QString& path) {
        EXPECT_TRUE(QDir(installedBundle).removeRecursively());
        test::writeRecordingBundle(path, identifier, "1.0");
        installedBundle = path;
        installed.bundle = fileUrlFromPathBytes(QFile::encodeName(path));
    }

    void schedule(qint64 processID) {
        installed.processID = processID;
        scheduleSelfUpdate(
            update, AfterSwap::relaunch, RelaunchActivation::activate, [this] { return scheduleNow; }, trust,
            installed);
    }

    QString updateFolder() const { return QFile::decodeName(localPathBytes(update.directory)); }
    QString scriptPath() const { return updateFolder() + "-" + QString::number(installed.processID) + ".sh"; }
};

class SelfUpdateSchedule : public ::testing::Test {
protected:
    void TearDown() override { test::emptyTemporaryFolder(); }
};

TEST_F(SelfUpdateSchedule, TheScriptWaitsForTheProcessThenSwapsRelaunchesAndCleansUp) {
    Scheduling scheduling;
    ChildProcess standIn = ChildProcess::spawn("/bin/sleep", {"60"}, STDERR_FILENO, STDERR_FILENO);
    scheduling.schedule(standIn.processID());
    EXPECT_TRUE(QFile::exists(scheduling.scriptPath()));

    // While the process lives, nothing is touched.
    QTest::qWait(1000);
    EXPECT_EQ(bundleVersion(scheduling.installedBundle), "1.0");
    EXPECT_EQ(test::relaunchRecord(scheduling.installedBundle), std::nullopt);

    standIn.terminate();
    standIn.reap();
    EXPECT_EQ(test::awaitRelaunchRecord(scheduling.installedBundle), QStringList{"2.0"});
    EXPECT_EQ(bundleVersion(scheduling.installedBundle), "2.0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(scheduling.scriptPath()); }, 30000));
    EXPECT_EQ(folderEntries(test::temporaryFolder()), QStringList{"Applications"});
    EXPECT_EQ(folderEntries(scheduling.folder), QStringList{"Tonwick.app"});
}

struct Refusal {
    const char* label;
    std::function<void(Scheduling&)> arrange;
    std::string thrown;

    friend void PrintTo(const Refusal& value, std::ostream* out) { *out << value.label; }
};

class SelfUpdateScheduleRefusal : public SelfUpdateSchedule, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SelfUpdateScheduleRefusal, ThrowsItsErrorAndWritesNothing) {
    Scheduling scheduling;
    GetParam().arrange(scheduling);
    const QStringList before = folderEntries(test::temporaryFolder());
    EXPECT_EQ(test::thrownBy([&] { scheduling.schedule(test::endedProcessID()); }), GetParam().thrown);
    EXPECT_EQ(folderEntries(test::temporaryFolder()), before);
    EXPECT_EQ(bundleVersion(scheduling.installedBundle), "1.0");
}

const auto readOnlyLocation = test::messageOf(QorvelSelfUpdaterError::readOnlyLocation);
const auto wrongApp = test::messageOf(QorvelSelfUpdaterError::wrongApp);
const auto badSignature = test::messageOf(QorvelSelfUpdaterError::badSignature);

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfUpdateScheduleRefusal,
    ::testing::Values(
        Refusal{"NoAppBundle", [](Scheduling& s) { s.moveInstalledBundle(s.folder + "/Tonwick"); },
                readOnlyLocation},
        Refusal{"Translocated",
                [](Scheduling& s) { s.moveInstalledBundle(s.folder + "/AppTranslocation/X/Tonwick.app"); },
                readOnlyLocation},
        Refusal{"BackupExists", [](Scheduling& s) { EXPECT_TRUE(QDir().mkpath(s.installedBundle + ".bak")); },
                readOnlyLocation},
        Refusal{"BackupIsADanglingLink",
                [](Scheduling& s) { EXPECT_TRUE(QFile::link("missing", s.installedBundle + ".bak")); },
                readOnlyLocation},
        Refusal{"RunningCopyWithoutIdentifier", [](Scheduling& s) { s.installed.bundleID.reset(); },
                wrongApp},
        Refusal{"RunningCopyOfAnotherApp", [](Scheduling& s) { s.installed.bundleID = "org.larkmoor.other"; },
                wrongApp},
        Refusal{"UnsealedUpdate",
                [](Scheduling& s) {
                    s.update = test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", s.identifier,
                                                         "2.0", nullptr);
                },
                badSignature},
        Refusal{"SealedByAnUntrustedKey", [](Scheduling& s) { s.trust = test::newSealKey(teamID).trust; },
                badSignature},
        Refusal{"UpdateOfAnotherApp",
                [](Scheduling& s) {
                    s.update = test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app",
                                                         "org.larkmoor.other", "2.0", &s.key.key);
                    s.update.bundleID = s.identifier;
                },
                badSignature},
        Refusal{"UpdateOfAnotherVersion", [](Scheduling& s) { s.update.version = "2.0.0"; }, wrongApp},
        Refusal{"NotNow", [](Scheduling& s) { s.scheduleNow = false; }, "CancellationError"},
        Refusal{"UpdateOutsideAnUpdateFolder",
                [](Scheduling& s) {
                    const QString elsewhere = test::temporaryFolder() + "/elsewhere";
                    EXPECT_TRUE(QDir().rename(s.updateFolder(), elsewhere));
                    s.update.directory = fileUrlFromPathBytes(QFile::encodeName(elsewhere));
                    s.update.app =
                        fileUrlFromPathBytes(QFile::encodeName(elsewhere + "/unpacked/Tonwick.app"));
                },
                "invalid_argument"},
        Refusal{"UpdateFolderIsALink",
                [](Scheduling& s) {
                    const QString target = test::temporaryFolder() + "/target";
                    EXPECT_TRUE(QDir().rename(s.updateFolder(), target));
                    EXPECT_TRUE(QFile::link(target, s.updateFolder()));
                },
                "invalid_argument"}),
    [](const auto& info) { return std::string(info.param.label); });

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST_F(SelfUpdateSchedule, RefusesACopyOnAReadOnlyVolume) {
    Scheduling scheduling;
    const QString volume = test::temporaryFolder() + "/Volume";
    ASSERT_TRUE(QDir().mkpath(volume));
    if (!runTool("/bin/mount", {"-t", "tmpfs", "-o", "size=1m", "tonwick-test", volume}))
        GTEST_SKIP() << "this machine does not let the test mount a scratch volume";
    struct Unmount {
        QString path;
        ~Unmount() { runTool("/bin/umount", {path}); }
    } unmount{volume};
    scheduling.moveInstalledBundle(volume + "/Tonwick.app");
    ASSERT_TRUE(runTool("/bin/mount", {"-o", "remount,ro", volume}));

    EXPECT_EQ(test::thrownBy([&] { scheduling.schedule(test::endedProcessID()); }), readOnlyLocation);
    EXPECT_EQ(folderEntries(test::temporaryFolder()),
              (QStringList{"Applications", "Volume", scheduling.updateFolder().section('/', -1)}));
}

TEST_F(SelfUpdateSchedule, RefusesACopyInAFolderTheUserCannotChange) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, who may change every folder on a writable volume";
    Scheduling scheduling;
    ASSERT_TRUE(QFile::setPermissions(scheduling.folder, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(test::thrownBy([&] { scheduling.schedule(test::endedProcessID()); }), readOnlyLocation);
    QFile::setPermissions(scheduling.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace tonwick
