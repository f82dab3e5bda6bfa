/*
 * Checks that a held lock keeps a second copy out, and that a second start makes the running copy
 * emit activationRequested and then exits. The first test needs only a lock file of its own; the
 * second claims the default lock and starts the built application as a child process.
 */
#include "platform/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tonwick {
namespace {

QByteArray lockPath() {
    return QFile::encodeName(test::testRoot()) + "/instance.lock";
}

TEST(NoSessionBusSingleInstance, TheLockAloneKeepsASecondCopyOut) {
    std::unique_ptr<SingleInstance> first = SingleInstance::claim(lockPath());
    ASSERT_TRUE(first);
    EXPECT_FALSE(SingleInstance::claim(lockPath()));
    // Destroying the instance gives up the lock, so the same path can be claimed again.
    first.reset();
    EXPECT_TRUE(SingleInstance::claim(lockPath()));
}

// The running copy is this test; the second start is the real application on a session bus of the test's
// own.
TEST(SingleInstance, ASecondStartRaisesTheRunningCopyAndExits) {
    QProcess bus;
    // Without forking, the daemon stays this process's direct child, so terminate() reaches it at
    // the end.
    bus.start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << "no session bus started";
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Set before the claim and before the child's environment is copied, so that both copies use
    // the same private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);

    const std::unique_ptr<SingleInstance> running = SingleInstance::claim(SingleInstance::defaultLockPath());
    ASSERT_TRUE(running);
    QSignalSpy activated(running.get(), &SingleInstance::activationRequested);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(test::buildFolder() + "/Tonwick.app/Contents/MacOS/Tonwick");
    ASSERT_TRUE(second.waitForStarted(10000));
    EXPECT_TRUE(activated.wait(30000));
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace
} // namespace tonwick
