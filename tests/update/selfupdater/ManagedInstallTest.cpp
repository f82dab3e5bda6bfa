/*
 * Installs a sealed update over a copy on disk and checks the outcome, the error and what is left
 * beside the copy. A test builds an Installing, which writes an installed 1.0 and a prepared 2.0,
 * then changes one of its fields or the disk around it and calls install(), which passes the
 * fields as they stand at that moment. The refusals share one parameterized test that compares the
 * folder's entries before and after. The last test calls the swap directly, without the install
 * around it.
 */
#include "update/selfupdater/ManagedInstall.h"
#include "BundleFixtures.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/files/FileLock.h"
#include "platform/files/LocalPath.h"
#include "platform/work/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/ManagedSwap.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;
using test::bundleVersion;
using test::folderEntries;
using test::messageOf;

// The length is passed along with the data, so the conversion does not rely on a terminating null.
const QString teamID = QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));

// Goes through the file system's own encoding, so the URL is built from the bytes that name the
// file on disk; localPathBytes and decodeName are the way back.
QUrl urlOf(const QString& path) {
    return fileUrlFromPathBytes(QFile::encodeName(path));
}

// An installed copy (1.0) in a folder of its own and a sealed update to 2.0 prepared for it.
struct Installing {
    // Members are initialized in the order they are declared, and later ones read earlier ones:
    // lockName needs identifier, destination needs installed, which needs folder, and trust needs
    // key. Keep that order when adding or moving a field.
    test::SealKey key = test::newSealKey(teamID);
    QString identifier = test::uniqueBundleID();
    QString folder = test::temporaryFolder() + "/Applications";
    QString installed = folder + "/Tonwick.app";
    // The lock file lies in the destination's folder, not in the bundle, and is named after the
    // identifier.
    QString lockName = ".qorvel-" + identifier + ".lock";
    QorvelPreparedApp update;
    QUrl destination = urlOf(installed);
    // The version the caller believes is installed. Without a value the install counts as a first
    // one, and then an existing destination is refused.
    std::optional<QString> expectedVersion = QString("1.0");
    SealTrust trust = key.trust;
    // Kept in the object so that the lock taken by a case's arrange step is still held when
    // install() runs.
    std::optional<FileLock> heldLock;
    std::optional<ChildProcess> runningCopy;

    // Both bundles carry the same identifier, and the update is sealed with the key whose trust
    // install() passes, so an untouched Installing succeeds. Each refusal then has a single cause.
    Installing() {
        test::writeRecordingBundle(installed, identifier, "1.0");
        update =
            test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", identifier, "2.0", &key.key);
    }

    void install() const { installManagedApp(update, destination, expectedVersion, trust); }
};

class ManagedInstall : public ::testing::Test {
protected:
    // The update folder and the lock file outlive a successful install, so they are cleared here,
    // which also happens after a failed assertion.
    void TearDown() override { test::emptyTemporaryFolder(); }
};

TEST_F(ManagedInstall, UpdateReplacesTheInstalledCopyAndLeavesOnlyTheLockFileBeside) {
    Installing installing;
    installing.install();
    EXPECT_EQ(bundleVersion(installing.installed), "2.0");
    EXPECT_EQ(folderEntries(installing.folder), (QStringList{installing.lockName, "Tonwick.app"}));
    // The prepared update is the caller's to remove.
    EXPECT_EQ(bundleVersion(QFile::decodeName(localPathBytes(installing.update.app))), "2.0");
}

// The same call is made twice without an expected version: it is refused while the 1.0 bundle is
// there and succeeds once that is gone.
TEST_F(ManagedInstall, FirstInstallationNeedsAnEmptyDestination) {
    Installing installing;
    installing.expectedVersion.reset();
    EXPECT_EQ(test::thrownBy([&] { installing.install(); }),
              messageOf(QorvelManagedInstallError::destinationChanged));
    ASSERT_TRUE(QDir(installing.installed).removeRecursively());
    installing.install();
    EXPECT_EQ(bundleVersion(installing.installed), "2.0");
    EXPECT_EQ(folderEntries(installing.folder), (QStringList{installing.lockName, "Tonwick.app"}));
}

// One way to spoil an install that would otherwise succeed, with the message it must then end in.
struct Refusal {
    const char* label;
    std::function<void(Installing&)> arrange;
    std::string thrown;
    // Refused before the lock file exists.
    bool beforeLocking = false;

    // GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
    // bytes of the struct.
    friend void PrintTo(const Refusal& value, std::ostream* out) { *out << value.label; }
};

class ManagedInstallRefusal : public ManagedInstall, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ManagedInstallRefusal, ThrowsItsErrorAndLeavesTheInstalledCopy) {
    Installing installing;
    GetParam().arrange(installing);
    // Listed after arrange, so whatever the case itself put into the folder is expected to stay
    // there.
    QStringList before = folderEntries(installing.folder);
    EXPECT_EQ(test::thrownBy([&] { installing.install(); }), GetParam().thrown);
    // A refusal under the lock may leave the lock file as its one new entry. It is not added again
    // where arrange already made an entry of that name.
    if (!GetParam().beforeLocking && !before.contains(installing.lockName)) {
        before.append(installing.lockName);
        // folderEntries sorts, so the expected list must be sorted too: {"Tonwick.app", lockName}
        // becomes {lockName, "Tonwick.app"}, as the dot sorts before the letter.
        before.sort();
    }
    // No staging folder or backup is left, and the installed copy is as it was.
    EXPECT_EQ(folderEntries(installing.folder), before);
    // The cases that delete the installed copy or turn it into a link have no 1.0 folder left at
    // this path to check.
    if (QFileInfo(installing.installed).isDir() && !QFileInfo(installing.installed).isSymLink()) {
        EXPECT_EQ(bundleVersion(installing.installed), "1.0");
    }
}

const auto readOnlyLocation = messageOf(QorvelSelfUpdaterError::readOnlyLocation);
const auto destinationChanged = messageOf(QorvelManagedInstallError::destinationChanged);

// The label becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The cases that end in true spoil the destination path itself and expect no lock
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagedInstallRefusal,
    ::testing::Values(
        Refusal{"NoAppBundle", [](Installing& i) { i.destination = urlOf(i.folder + "/Tonwick"); },
                readOnlyLocation, true},
        Refusal{"DotDotComponent",
                [](Installing& i) { i.destination = urlOf(i.folder + "/../Applications/Tonwick.app"); },
                readOnlyLocation, true},
        Refusal{"FolderReachedThroughALink",
                [](Installing& i) {
                    // The link lies beside the folder, not in it, so the entries compared stay the
                    // same. It leads to the very same bundle; only the way there differs.
                    const QString linked = test::temporaryFolder() + "/Linked";
                    EXPECT_TRUE(QFile::link(i.folder, linked));
                    i.destination = urlOf(linked + "/Tonwick.app");
                },
                readOnlyLocation, true},
        Refusal{"LockFileIsALink",
                [](Installing& i) { EXPECT_TRUE(QFile::link("elsewhere", i.folder + "/" + i.lockName)); },
                readOnlyLocation},
        Refusal{"AnotherInstallHoldsTheLock",
                [](Installing& i) {
                    i.heldLock = FileLock::tryLock(QFile::encodeName(i.folder + "/" + i.lockName));
                },
                messageOf(QorvelManagedInstallError::busy)},
        Refusal{"TheApplicationRuns",
                [](Installing& i) {
                    // Any copy with the identifier counts, wherever it lies.
                    const QString running = test::temporaryFolder() + "/Running/Tonwick.app";
                    test::writeBundle(running, {.identifier = i.identifier, .version = "1.0"});
                    const QString program = running + "/Contents/MacOS/Tonwick";
                    // QFile::copy does not overwrite, so the bundle's own executable has to go
                    // first. With sleep in its place, a process that lasts 60 seconds runs from
                    // inside the bundle.
                    EXPECT_TRUE(QFile::remove(program));
                    EXPECT_TRUE(QFile::copy("/bin/sleep", program));
                    i.runningCopy = ChildProcess::spawn(QFile::encodeName(program).toStdString(), {"60"},
                                                        STDERR_FILENO, STDERR_FILENO);
                },
                messageOf(QorvelManagedInstallError::appRunning)},
        Refusal{"ManagedByAPackager",
                [](Installing& i) { test::writeBundleFile(i.installed, "Contents/_MASReceipt/receipt", ""); },
                messageOf(QorvelManagedInstallError::appStore)},
        Refusal{"InstalledCopyGone",
                [](Installing& i) { EXPECT_TRUE(QDir(i.installed).removeRecursively()); },
                destinationChanged},
        Refusal{"InstalledCopyIsALink",
                [](Installing& i) {
                    // The path still leads to a valid 1.0 bundle, but is itself a link.
                    const QString real = test::temporaryFolder() + "/Real.app";
                    EXPECT_TRUE(QDir().rename(i.installed, real));
                    EXPECT_TRUE(QFile::link(real, i.installed));
                },
                destinationChanged},
        Refusal{"InstalledCopyOfAnotherVersion", [](Installing& i) { i.expectedVersion = "0.9"; },
                messageOf(QorvelSelfUpdaterError::wrongApp)},
        Refusal{"BackupExists",
                [](Installing& i) { EXPECT_TRUE(QDir().mkpath(i.installed + ".qorvel-backup")); },
                messageOf(QorvelManagedInstallError::backupExists)},
        Refusal{"UpdateChangedAfterSealing",
                [](Installing& i) {
                    // The file is added once the seal is made, so the bundle no longer matches it.
                    test::writeBundleFile(QFile::decodeName(localPathBytes(i.update.app)), "Contents/Extra",
                                          "x");
                },
                messageOf(QorvelManagedInstallError::unsafeArchive)},
        Refusal{"SealedByAnUntrustedKey", [](Installing& i) { i.trust = test::newSealKey(teamID).trust; },
                messageOf(QorvelSelfUpdaterError::badSignature)},
        Refusal{"UpdateOfAnotherVersion", [](Installing& i) { i.update.version = "2.1"; },
                messageOf(QorvelSelfUpdaterError::wrongApp)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ManagedInstall, RefusesAFolderTheUserCannotChange) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, who may change every folder on a writable volume";
    Installing installing;
    // The owner may still list and enter the folder, but can create or rename nothing in it.
    ASSERT_TRUE(QFile::setPermissions(installing.folder, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(test::thrownBy([&] { installing.install(); }), readOnlyLocation);
    // Write permission has to come back, or TearDown could not empty the folder. The check above
    // is an EXPECT, so this line is reached even when it fails.
    QFile::setPermissions(installing.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ManagedInstall, AFailedMoveIntoPlaceMovesTheInstalledCopyBack) {
    Installing installing;
    const QByteArray destination = QFile::encodeName(installing.installed);
    // The source does not exist, so moving it into place must fail.
    EXPECT_THROW(swapWithBackup(destination + ".missing", destination, true),
                 std::filesystem::filesystem_error);
    EXPECT_EQ(bundleVersion(installing.installed), "1.0");
    // Not even a lock file is expected, since the swap is called without the install that takes
    // the lock.
    EXPECT_EQ(folderEntries(installing.folder), QStringList{"Tonwick.app"});
}

} // namespace
} // namespace tonwick
