#include "BundleFixtures.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/work/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;

struct InstallFolder {
    const char* label;
    // Raw bytes: a name need not be UTF-8.
    QByteArray name;

    friend void PrintTo(const InstallFolder& value, std::ostream* out) { *out << value.label; }
};

class SelfUpdateEndToEnd : public ::testing::TestWithParam<InstallFolder> {};

// A program in an installed bundle schedules its own update and exits; the script replaces the bundle and
// starts the new version.
TEST_P(SelfUpdateEndToEnd, TheApplicationSchedulesItsUpdateQuitsAndComesBackAsTheNewVersion) {
    const QString teamID =
        QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
    const test::SealKey key = test::newSealKey(teamID);
    const QString identifier = test::uniqueBundleID();
    // Made under a UTF-8 name, then given the folder's own name.
    const QString made = test::testRoot() + "/made";
    const QString madeBundle = made + "/Tonwick.app";
    test::writeBundle(madeBundle, {.identifier = identifier, .version = "1.0"});
    const QString madeExecutable = madeBundle + "/Contents/MacOS/Tonwick";
    ASSERT_TRUE(QFile::remove(madeExecutable));
    ASSERT_TRUE(QFile::copy(SELFUPDATING_APP, madeExecutable));
    ASSERT_TRUE(QDir().mkpath(madeBundle + "/Contents/Helpers"));
    ASSERT_TRUE(QFile::copy(QFile::decodeName(test::exchangeHelper()),
                            madeBundle + "/Contents/Helpers/tonwick-exchange"));
    const QByteArray applications = QFile::encodeName(test::temporaryFolder()) + "/" + GetParam().name;
    const QByteArray installed = applications + "/Tonwick.app";
    moveEntry(QFile::encodeName(made), applications);
    const QorvelPreparedApp update =
        test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", identifier, "2.0", &key.key);

    ChildProcess app =
        ChildProcess::spawn((installed + "/Contents/MacOS/Tonwick").toStdString(),
                            {(teamID + "=" + key.key.publicKey().toHex()).toStdString(),
                             localPathBytes(update.directory).toStdString(),
                             localPathBytes(update.app).toStdString(), identifier.toStdString(), "2.0"},
                            STDERR_FILENO, STDERR_FILENO);
    EXPECT_TRUE(app.waitUntilExited());
    // An ended child stays a zombie, which the script's wait would still see, until it is reaped.
    app.reap();

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pathExists(installed + "/Contents/MacOS/Tonwick.relaunched"); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return listFolder(QFile::encodeName(test::temporaryFolder())).size() == 1; }, 30000));
    EXPECT_EQ(listFolder(applications), QList<QByteArray>{"Tonwick.app"});
    moveEntry(applications, QFile::encodeName(made));
    EXPECT_EQ(test::relaunchRecord(madeBundle), QStringList{"2.0"});
    EXPECT_EQ(test::bundleVersion(madeBundle), "2.0");
    std::filesystem::remove_all(QFile::encodeName(made).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Folders, SelfUpdateEndToEnd,
                         ::testing::Values(InstallFolder{"Utf8", "Applications"},
                                           InstallFolder{"Latin1", "Applicaci\xf3n"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tonwick
