#include "update/selfupdater/SwapScript.h"
#include "InstallFixtures.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TreeCopy.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;
using test::awaitRelaunchRecord;
using test::bundleVersion;
using test::folderEntries;
using test::relaunchRecord;

// An installed copy (version 1.0) and an update (2.0) of the same name, the update folder beside the copy,
// and the script the swap would run, all in one folder.
struct Swap {
    QString folder;
    QString bundleName;
    QString installed;
    QorvelPreparedApp update;

    QString app() const { return QFile::decodeName(localPathBytes(update.app)); }
    QString updateFolder() const { return QFile::decodeName(localPathBytes(update.directory)); }
    // The script lies beside the update folder, not in it: folder X gives X-1.sh. The path follows
    // update.directory, so changing that field also changes where the script is written and looked
    // for.
    QString script() const { return updateFolder() + "-1.sh"; }

    // Writes the script for a process that has ended, with the exchange program in the update folder.
    void writeScript(const QString& relaunch) const {
        copyTree(test::exchangeHelper(), QFile::encodeName(updateFolder() + "/tonwick-exchange"));
        writeFileAtomically(QFile::encodeName(script()),
                            swapScript(test::endedProcessID(), relaunch).toUtf8());
    }

    // Runs the script to its end, under `runAs` when given.
    bool runScript(const std::vector<std::string>& runAs = {}) const {
        // Words in runAs go in front, so the line becomes setpriv, its options, /bin/sh, script,
        // new app, installed app. With an empty runAs, /bin/sh itself comes first. writeScript
        // must have been called before.
        std::vector<std::string> command = runAs;
        command.insert(command.end(),
                       {"/bin/sh", QFile::encodeName(script()).toStdString(),
                        QFile::encodeName(app()).toStdString(), QFile::encodeName(installed).toStdString()});
        // runProgram takes the program apart from its arguments, so the first word is split off.
        // The paths stay separate arguments and pass through no further shell on the way to the
        // script.
        const std::string program = command.front();
        command.erase(command.begin());
        return test::runProgram(program, command);
    }

    // Suits tests with nothing to do between the two steps. The fault test calls them separately,
    // because the written script must change owner before it runs.
    bool run(const QString& relaunch) const {
        writeScript(relaunch);
        return runScript();
    }
};

Swap makeSwap(const QString& folder, const QString& bundleName) {
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a Swap.
    EXPECT_TRUE(QDir().mkpath(folder));
    Swap swap{folder, bundleName, folder + "/" + bundleName, {}};
    test::writeRecordingBundle(swap.installed, test::uniqueBundleID(), "1.0");
    swap.update = test::writePreparedUpdate(folder, bundleName, test::uniqueBundleID(), "2.0", nullptr);
    return swap;
}

class SwapScript : public ::testing::Test {
protected:
    // Every test uses the same area_ path, so leftovers would be met by the next test. The removal
    // also runs after a failed assertion.
    void TearDown() override { std::filesystem::remove_all(QFile::encodeName(area_).toStdString()); }

    const QString area_ = test::temporaryFolder() + "/swap";
};

struct HostileName {
    const char* label;
    QString name;

    // GoogleTest finds this function by argument lookup and prints the label in place of the raw
    // name, which may hold quotes or a newline.
    friend void PrintTo(const HostileName& value, std::ostream* out) { *out << value.label; }
};

class SwapScriptHostileName : public SwapScript, public ::testing::WithParamInterface<HostileName> {};

TEST_P(SwapScriptHostileName, SwapsTheBundleRelaunchesTheNewVersionAndRunsNothingOfTheName) {
    const QString name = GetParam().name;
    const Swap swap = makeSwap(area_ + "/" + name, name + ".app");
    ASSERT_TRUE(swap.run(relaunchLine(std::nullopt, RelaunchActivation::activate)));

    EXPECT_EQ(awaitRelaunchRecord(swap.installed), QStringList{"2.0"});
    EXPECT_EQ(bundleVersion(swap.installed), "2.0");
    // No backup, staging folder, update folder or script is left.
    EXPECT_EQ(folderEntries(swap.folder), QStringList{swap.bundleName});
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/pwned"));
}

// The labels become test name suffixes, which may hold only letters, digits and underscores, so
// the hostile names themselves could not be used.
INSTANTIATE_TEST_SUITE_P(Names, SwapScriptHostileName,
                         ::testing::Values(HostileName{"Spaces", "My Applications"},
                                           HostileName{"Quotes", "it's \"quoted\""},
                                           HostileName{"CommandSubstitution", "$(cd;touch pwned)"},
                                           HostileName{"Backticks", "`cd;touch pwned`"},
                                           HostileName{"Newline", "two\nlines"},
                                           HostileName{"LeadingDash", "-rf"}, HostileName{"Glob", "*"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SwapScript, WithoutARelaunchLineSwapsAndStartsNothing) {
    const Swap swap = makeSwap(area_, "Tonwick.app");
    ASSERT_TRUE(swap.run(QString()));
    EXPECT_EQ(bundleVersion(swap.installed), "2.0");
    EXPECT_EQ(folderEntries(swap.folder), QStringList{"Tonwick.app"});
    // The script has ended, and only its relaunch line could have started the application.
    EXPECT_EQ(relaunchRecord(swap.installed), std::nullopt);
}

TEST_F(SwapScript, LeavesAFolderThatIsNoUpdateFolder) {
    Swap swap = makeSwap(area_, "Tonwick.app");
    const QString kept = area_ + "/kept";
    // After the rename the folder no longer has the name that writePreparedUpdate gave it. Both
    // URLs must follow, or the script would be handed paths that do not exist.
    ASSERT_TRUE(QDir().rename(swap.updateFolder(), kept));
    swap.update.directory = fileUrlFromPathBytes(QFile::encodeName(kept));
    swap.update.app = fileUrlFromPathBytes(QFile::encodeName(kept + "/unpacked/Tonwick.app"));
    ASSERT_TRUE(swap.run(QString()));
    EXPECT_EQ(bundleVersion(swap.installed), "2.0");
    // Version 2.0 must now be in both places: installed, and still in the kept folder. The script
    // may therefore neither move the source away nor delete its folder.
    EXPECT_EQ(bundleVersion(kept + "/unpacked/Tonwick.app"), "2.0");
}

// Makes the tree the given user's, except the paths in `keep`.
void giveTo(const QString& root, uid_t user, const QStringList& keep = {}) {
    // lchown changes a symbolic link itself and not its target. An ASSERT in this lambda leaves
    // only the lambda, so the walk goes on to the remaining paths after a failure.
    const auto give = [&](const std::filesystem::path& path) {
        if (!keep.contains(QFile::decodeName(QByteArray::fromStdString(path.native())))) {
            ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
        }
    };
    // The recursive iterator yields what lies below the root but not the root itself, hence the
    // separate call.
    give(QFile::encodeName(root).toStdString());
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(QFile::encodeName(root).toStdString()))
        give(entry.path());
}

// Lets other users reach TMPDIR while the object lives; the test root is private to root otherwise.
class OpenTestRoot {
public:
    // Mode 0711 lets others pass through the folder to a path they know, but not list it. The
    // destructor sets 0700 again, even when an assertion ends the test early.
    OpenTestRoot() { ::chmod(QFile::encodeName(test::testRoot()).constData(), 0711); }
    ~OpenTestRoot() { ::chmod(QFile::encodeName(test::testRoot()).constData(), 0700); }
};

enum class SwapFault { copyFails, moveIntoPlaceFails, backupExists };

struct FailedSwap {
    const char* label;
    SwapFault fault;

    friend void PrintTo(const FailedSwap& value, std::ostream* out) { *out << value.label; }
};

class SwapScriptFailure : public SwapScript, public ::testing::WithParamInterface<FailedSwap> {};

// Run as an ordinary user, for whom a file can be unreadable and a folder unmovable.
TEST_P(SwapScriptFailure, KeepsOrRestoresTheInstalledCopyAndRelaunchesIt) {
    constexpr uid_t nobody = 65534;
    const OpenTestRoot open;
    const Swap swap = makeSwap(area_, "Tonwick.app");
    const QString backup = swap.installed + ".bak";
    QStringList keptByRoot;
    switch (GetParam().fault) {
    case SwapFault::copyFails:
        test::writeRecordingBundle(swap.app() + "/Contents/Resources/Secret.app", "secret", "0");
        ASSERT_TRUE(QFile::setPermissions(swap.app() + "/Contents/Resources/Secret.app/Contents/Info.plist",
                                          QFile::ReadOwner));
        keptByRoot.append(swap.app() + "/Contents/Resources/Secret.app/Contents/Info.plist");
        break;
    case SwapFault::moveIntoPlaceFails:
        // A folder moved to another folder must be writable, for its ".." entry changes; the copy keeps the
        // mode.
        ASSERT_TRUE(QFile::setPermissions(swap.app(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                          QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
        break;
    case SwapFault::backupExists:
        test::writeRecordingBundle(backup, "org.larkmoor.tonwick.backup", "0.9");
        break;
    }
    swap.writeScript(relaunchLine(std::nullopt, RelaunchActivation::activate));
    giveTo(area_, nobody, keptByRoot);
    ASSERT_TRUE(
        swap.runScript({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}));

    EXPECT_EQ(awaitRelaunchRecord(swap.installed), QStringList{"1.0"});
    EXPECT_EQ(bundleVersion(swap.installed), "1.0");
    if (GetParam().fault == SwapFault::backupExists) {
        EXPECT_EQ(bundleVersion(backup), "0.9");
    } else {
        EXPECT_FALSE(QFileInfo::exists(backup));
    }
    if (GetParam().fault != SwapFault::moveIntoPlaceFails) {
        QStringList expected{"Tonwick.app"};
        if (GetParam().fault == SwapFault::backupExists)
            expected.append("Tonwick.app.bak");
        EXPECT_EQ(folderEntries(swap.folder), expected);
    }
    // An unmovable copy cannot be deleted by its user either; the test removes it as root.
}

INSTANTIATE_TEST_SUITE_P(Faults, SwapScriptFailure,
                         ::testing::Values(FailedSwap{"CopyFails", SwapFault::copyFails},
                                           FailedSwap{"MoveIntoPlaceFails", SwapFault::moveIntoPlaceFails},
                                           FailedSwap{"BackupExists", SwapFault::backupExists}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tonwick
