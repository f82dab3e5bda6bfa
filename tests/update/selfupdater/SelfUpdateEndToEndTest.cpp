#include "BundleFixtures.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/ChildProcess.h"
#include "platform/LocalPath.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;

// A program in an installed bundle schedules its own update and exits; the script replaces the bundle and
// starts the new version.
TEST(SelfUpdateEndToEnd, TheApplicationSchedulesItsUpdateQuitsAndComesBackAsTheNewVersion) {
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
    const test::SealKey key = test::newSealKey(teamID);
    const QString identifier = test::uniqueBundleID();
    const QString applications = test::temporaryFolder() + "/Applications";
    const QString installed = applications + "/Tonwick.app";
    test::writeBundle(installed, {.identifier = identifier, .version = "1.0"});
    const QString executable = installed + "/Contents/MacOS/Tonwick";
    ASSERT_TRUE(QFile::remove(executable));
    ASSERT_TRUE(QFile::copy(SELFUPDATING_APP, executable));
    ASSERT_TRUE(QDir().mkpath(installed + "/Contents/Helpers"));
    ASSERT_TRUE(QFile::copy(QFile::decodeName(test::exchangeHelper()),
                            installed + "/Contents/Helpers/tonwick-exchange"));
    const QorvelPreparedApp update =
        test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", identifier, "2.0", &key.key);

    ChildProcess app =
        ChildProcess::spawn(QFile::encodeName(executable).toStdString(),
                            {(teamID + "=" + key.key.publicKey().toHex()).toStdString(),
                             localPathBytes(update.directory).toStdString(),
                             localPathBytes(update.app).toStdString(), identifier.toStdString(), "2.0"},
                            STDERR_FILENO, STDERR_FILENO);
    EXPECT_TRUE(app.waitUntilExited());
    // An ended child stays a zombie, which the script's wait would still see, until it is reaped.
    app.reap();

    EXPECT_EQ(test::awaitRelaunchRecord(installed), QStringList{"2.0"});
    EXPECT_EQ(test::bundleVersion(installed), "2.0");
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return test::folderEntries(test::temporaryFolder()) == QStringList{"Applications"}; }, 30000));
    EXPECT_EQ(test::folderEntries(applications), QStringList{"Tonwick.app"});
    std::filesystem::remove_all(QFile::encodeName(applications).toStdString());
}

} // namespace
} // namespace tonwick
