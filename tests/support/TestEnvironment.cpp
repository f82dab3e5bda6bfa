/*
 * Keeps the path of one root folder for the whole process and derives the environment variables
 * and the leftover checks from it. prepareEnvironment() must run first, since the root is empty
 * until then. The checks run as a global teardown inside RUN_ALL_TESTS(), so what they find
 * changes its result, and only afterwards is the root removed.
 */
#include "support/TestEnvironment.h"

#include "platform/work/ResumingAwaiter.h"
#include "support/Processes.h"
#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tonwick::test {
namespace {

QString root;

class LeftoverCheck : public ::testing::Environment {
public:
    void TearDown() override {
        // The tasks of owners that have gone end on later turns of the event loop: once their blocking work
        // has resumed them, or their cancelled waits.
        const bool ended = QTest::qWaitFor(
            [] {
                // Posted events may resume coroutines. Deferred deletions are then asked for by
                // type, because a plain sendPostedEvents() can hold them back.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return coroutinesAwaitingWork() == 0;
            },
            30000);
        if (!ended)
            ADD_FAILURE() << "left waiting for blocking work: " << coroutinesAwaitingWork() << " coroutines";
        // Listed only after the wait, when ending tasks have had their chance to clean up. Hidden
        // and System also bring in dot files, sockets, pipes and broken links.
        const QStringList left =
            QDir(temporaryFolder())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!left.isEmpty())
            ADD_FAILURE() << "left behind in TMPDIR: " << left.join(", ").toStdString();
        QStringList mounted;
        for (const QByteArray& mountPoint : mountsBelow(root))
            mounted.append(QFile::decodeName(mountPoint));
        if (!mounted.isEmpty())
            ADD_FAILURE() << "left mounted: " << mounted.join(", ").toStdString();
        const QStringList running = runningChildProcesses();
        if (!running.isEmpty())
            ADD_FAILURE() << "left running: " << running.join(", ").toStdString();
    }
};

} // namespace

void prepareEnvironment() {
    // Runs before this process has a root of its own, so only the roots of other processes are
    // looked at.
    removeAbandonedTestRoots();
    root = createTestRoot();
    for (const char* name : {"data", "cache", "config", "home", "tmp", "runtime"})
        QDir(root).mkpath(name);
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto set = [](const char* variable, const QString& value) {
        // setenv copies the text, so the temporary encoded name may go at the end of the
        // statement; 1 replaces an inherited value.
        setenv(variable, QFile::encodeName(value).constData(), 1);
    };
    set("XDG_DATA_HOME", root + "/data");
    set("XDG_CACHE_HOME", root + "/cache");
    set("XDG_CONFIG_HOME", root + "/config");
    set("HOME", root + "/home");
    set("TMPDIR", root + "/tmp");
    // Qt's GUI platforms otherwise make a runtime folder of their own in TMPDIR.
    set("XDG_RUNTIME_DIR", root + "/runtime");
    setenv("TZ", "UTC", 1);
    // In test mode QStandardPaths would use its own folders instead of the XDG variables set
    // above.
    QStandardPaths::setTestModeEnabled(false);
}

QString testRoot() {
    return root;
}

QString temporaryFolder() {
    return root + "/tmp";
}

QString buildFolder() {
    return QString::fromUtf8(TONWICK_BUILD_DIR);
}

int runAllTests() {
    ::testing::AddGlobalTestEnvironment(new LeftoverCheck);
    // The root must outlast this call, because the teardown still lists its folders and mounts.
    const int result = RUN_ALL_TESTS();
    const QString left = removeTestRoot(root);
    if (!left.isEmpty()) {
        std::fprintf(stderr, "cannot remove the test root folder: %s\n", left.toUtf8().constData());
        return 1;
    }
    return result;
}

} // namespace tonwick::test
