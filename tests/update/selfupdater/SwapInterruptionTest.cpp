#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TreeCopy.h"
#include "platform/work/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SwapDebris.h"
#include "update/selfupdater/SwapScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <utility>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;

const QString teamID = QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));

// A sealed installed copy (1.0) in TMPDIR/Applications and a sealed update (2.0) prepared in TMPDIR, with the
// exchange program in the update folder, as scheduling leaves them.
struct Interrupted {
    test::SealKey key = test::newSealKey(teamID);
    QString identifier = test::uniqueBundleID();
    QString applications;
    QString installed;
    QorvelPreparedApp update;

    explicit Interrupted(QString folder = test::temporaryFolder() + "/Applications")
        : applications(std::move(folder))
        , installed(applications + "/Tonwick.app") {
        test::writeRecordingBundle(installed, identifier, "1.0");
        sealBundle(QFile::encodeName(installed), key.key, teamID);
        update =
            test::writePreparedUpdate(test::temporaryFolder(), "Tonwick.app", identifier, "2.0", &key.key);
        copyTree(test::exchangeHelper(), localPathBytes(update.directory) + "/tonwick-exchange");
    }

    // The exchange program replaced by one that answers as on a file system that cannot exchange entries.
    void refuseExchanges() const {
        const QByteArray helper = localPathBytes(update.directory) + "/tonwick-exchange";
        removeFile(helper);
        writeFileAtomically(helper, "#!/bin/sh\nexit 3\n");
        QFile::setPermissions(QFile::decodeName(helper), QFile::ReadOwner | QFile::ExeOwner);
    }

    // Runs the swap script, without a relaunch, with `injected` after line `after` (none: as written).
    void runScript(std::optional<qsizetype> after, const QByteArray& injected) const {
        QList<QByteArray> lines = swapScript(test::endedProcessID(), QString()).toUtf8().split('\n');
        if (after)
            lines.insert(*after + 1, injected);
        const QByteArray script = localPathBytes(update.directory) + "-1.sh";
        writeFileAtomically(script, lines.join('\n'));
        test::runProgram("/bin/sh", {script.toStdString(), localPathBytes(update.app).toStdString(),
                                     QFile::encodeName(installed).toStdString()});
    }

    // The installed copy seen through `mountPoint` instead.
    void installedAt(const QString& mountPoint) {
        applications = mountPoint;
        installed = mountPoint + "/Tonwick.app";
    }

    void startAgain(const QString& bundle) const {
        removeSwapDebris({fileUrlFromPathBytes(QFile::encodeName(bundle)), identifier, ::getpid(), {}});
    }

    // The version of the bundle at the installed path, after its seal was found complete.
    std::optional<QString> completeVersion() const {
        try {
            return checkBundleSeal(QFile::encodeName(installed), std::nullopt).version;
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return std::nullopt;
        }
    }
};

// The lines of the swap section, where a signal can arrive: from the line that ignores signals to the last
// before the line that restores them.
std::vector<qsizetype> swapSectionLines() {
    const QList<QByteArray> lines = swapScript(1, QString()).toUtf8().split('\n');
    std::vector<qsizetype> section;
    for (qsizetype index = lines.indexOf("trap '' TERM HUP INT"); lines[index] != "trap - TERM HUP INT";
         ++index)
        section.push_back(index);
    return section;
}

class SwapInterruption : public ::testing::Test {
protected:
    void TearDown() override { test::emptyTemporaryFolder(); }
};

struct Signal {
    const char* name;

    friend void PrintTo(const Signal& value, std::ostream* out) { *out << value.name; }
};

class SwapIgnoringSignal : public SwapInterruption, public ::testing::WithParamInterface<Signal> {};

TEST_P(SwapIgnoringSignal, SwapsAndCleansUpWhateverStepTheSignalReaches) {
    for (const qsizetype line : swapSectionLines()) {
        SCOPED_TRACE("signal after line " + std::to_string(line));
        const Interrupted swap;
        swap.runScript(line, QByteArray("kill -s ") + GetParam().name + " $$");
        EXPECT_EQ(swap.completeVersion(), "2.0");
        EXPECT_EQ(test::folderEntries(swap.applications), QStringList{"Tonwick.app"});
        EXPECT_EQ(test::folderEntries(test::temporaryFolder()), QStringList{"Applications"});
        test::emptyTemporaryFolder();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SwapIgnoringSignal,
                         ::testing::Values(Signal{"TERM"}, Signal{"HUP"}, Signal{"INT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwapInterruption, KilledAtAnyStepLeavesACompleteBundleAndTheNextStartClearsTheRest) {
    for (const qsizetype line : swapSectionLines()) {
        SCOPED_TRACE("killed after line " + std::to_string(line));
        const Interrupted swap;
        swap.runScript(line, "kill -s KILL $$");
        const std::optional<QString> version = swap.completeVersion();
        EXPECT_TRUE(version == "1.0" || version == "2.0") << version.value_or("none").toStdString();
        swap.startAgain(swap.installed);
        EXPECT_EQ(test::folderEntries(swap.applications), QStringList{"Tonwick.app"});
        EXPECT_EQ(test::folderEntries(test::temporaryFolder()), QStringList{"Applications"});
        test::emptyTemporaryFolder();
    }
}

// An overlay file system over `lower` at `mountPoint` while the object lives: it cannot exchange an entry
// that lies only in the lower layer.
class Overlay {
public:
    Overlay(const QString& root, const QString& lower)
        : mountPoint_(root + "/mounted") {
        for (const QString& folder : {root + "/upper", root + "/work", mountPoint_})
            EXPECT_TRUE(QDir().mkpath(folder));
        const QString options =
            "lowerdir=" + lower + ",upperdir=" + root + "/upper,workdir=" + root + "/work";
        mounted_ =
            test::runProgram("/usr/bin/mount", {"-t", "overlay", "-o", options.toStdString(), "overlay",
                                                QFile::encodeName(mountPoint_).toStdString()});
    }
    ~Overlay() {
        if (mounted_) {
            EXPECT_TRUE(test::runProgram("/usr/bin/umount", {QFile::encodeName(mountPoint_).toStdString()}));
        }
    }
    bool mounted() const { return mounted_; }
    const QString& mountPoint() const { return mountPoint_; }

private:
    QString mountPoint_;
    bool mounted_ = false;
};

TEST_F(SwapInterruption, WhereTheFileSystemCannotExchangeTwoRenamesSwap) {
    const QString root = test::testRoot() + "/overlay";
    Interrupted swap(root + "/lower");
    {
        const Overlay overlay(root, root + "/lower");
        ASSERT_TRUE(overlay.mounted());
        swap.installedAt(overlay.mountPoint());
        swap.runScript(std::nullopt, {});
        EXPECT_EQ(swap.completeVersion(), "2.0");
        EXPECT_EQ(test::folderEntries(swap.applications), QStringList{"Tonwick.app"});
        EXPECT_EQ(test::folderEntries(test::temporaryFolder()), QStringList{});
    }
    QDir(root).removeRecursively();
}

TEST_F(SwapInterruption, KilledBetweenTheTwoRenamesTheNextStartOfTheBackupPutsItBack) {
    const Interrupted swap;
    swap.refuseExchanges();
    const QList<QByteArray> lines = swapScript(1, QString()).toUtf8().split('\n');
    const auto backup = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) {
        return line.contains(R"(/bin/mv -T -- "$2" "$2.bak")");
    });
    ASSERT_NE(backup, lines.end());
    swap.runScript(backup - lines.begin(), "kill -s KILL $$");
    ASSERT_FALSE(QFileInfo::exists(swap.installed));

    swap.startAgain(swap.installed + ".bak");
    EXPECT_EQ(swap.completeVersion(), "1.0");
    EXPECT_EQ(test::folderEntries(swap.applications), QStringList{"Tonwick.app"});
    EXPECT_EQ(test::folderEntries(test::temporaryFolder()), QStringList{"Applications"});
}

TEST_F(SwapInterruption, TheNextStartLeavesARunningSwapLinksAndOtherNamesAlone) {
    const Interrupted swap;
    const QString stage = swap.installed + ".stage.Ab12Cd";
    ASSERT_TRUE(QDir().mkpath(stage + "/app"));
    ASSERT_TRUE(QDir().mkpath(swap.applications + "/Other.app.stage.Ab12Cd"));
    ASSERT_TRUE(QFile::link(stage, swap.installed + ".stage.Zz99Yy"));
    const QString linkedFolder =
        test::temporaryFolder() + "/qorvel-apps-00000000-0000-0000-0000-000000000000";
    ASSERT_TRUE(QFile::link(swap.applications, linkedFolder));

    // A swap script of the temporary folder that is still running keeps everything in place.
    const QByteArray running = localPathBytes(swap.update.directory) + "-42.sh";
    writeFileAtomically(running, "while :; do /bin/sleep 0.1; done\n");
    ChildProcess script =
        ChildProcess::spawn("/bin/sh", {running.toStdString()}, STDERR_FILENO, STDERR_FILENO);
    swap.startAgain(swap.installed);
    EXPECT_TRUE(QFileInfo::exists(stage));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(localPathBytes(swap.update.directory))));
    script.terminate();
    script.reap();

    swap.startAgain(swap.installed);
    EXPECT_EQ(test::folderEntries(swap.applications),
              (QStringList{"Other.app.stage.Ab12Cd", "Tonwick.app", "Tonwick.app.stage.Zz99Yy"}));
    EXPECT_EQ(test::folderEntries(test::temporaryFolder()),
              (QStringList{"Applications", "qorvel-apps-00000000-0000-0000-0000-000000000000"}));
    EXPECT_EQ(swap.completeVersion(), "1.0");
}

} // namespace
} // namespace tonwick
