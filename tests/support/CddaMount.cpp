#include "support/CddaMount.h"

#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

namespace tonwick::test {
namespace {

constexpr int mountTimeoutMs = 20000;

} // namespace

QString cddafsHelperPath() {
    return buildFolder() + "/Tonwick.app/Contents/Helpers/tonwick-cddafs";
}

bool fuseAvailable() {
    return QFileInfo::exists("/dev/fuse");
}

int runFusermount(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start("/usr/bin/fusermount3", arguments);
    if (!process.waitForFinished(mountTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

CddaMount::CddaMount(const QString& source, const QString& mountPoint)
    : mountPoint_(mountPoint)
    , helper_(std::make_unique<QProcess>()) {
    QDir().mkpath(mountPoint);
    helper_->setProcessChannelMode(QProcess::ForwardedChannels);
    // Should this test process die first, the helper is told to stop, which unmounts. The signal follows
    // the thread that starts the helper: this one, which lives as long as the test.
    helper_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    helper_->start(cddafsHelperPath(), {"--foreground", source, mountPoint});
    if (!helper_->waitForStarted(mountTimeoutMs))
        throw std::runtime_error("cannot start " + cddafsHelperPath().toStdString());
    const QDeadlineTimer deadline(mountTimeoutMs);
    while (!QFileInfo::exists(mountPoint + "/.TOC.plist")) {
        if (helper_->waitForFinished(20) || deadline.hasExpired()) {
            const bool exited = helper_->state() == QProcess::NotRunning;
            const int status = exited ? helper_->exitCode() : -1;
            unmount();
            throw std::runtime_error(exited
                                         ? "the helper exited with status " + std::to_string(status) +
                                               " instead of mounting " + source.toStdString()
                                         : "the helper did not mount " + source.toStdString() + " in time");
        }
    }
}

CddaMount::~CddaMount() {
    unmount();
}

void CddaMount::killHelper() {
    helper_->kill();
    helper_->waitForFinished(mountTimeoutMs);
}

bool CddaMount::unmount() {
    if (!helper_)
        return true;
    bool clean = true;
    if (helper_->state() != QProcess::NotRunning) {
        // The helper ends once the detached mount's last open file is closed.
        if (runFusermount({"-u", "-z", mountPoint_}) != 0) {
            clean = false;
            helper_->terminate();
        }
        if (!helper_->waitForFinished(mountTimeoutMs)) {
            clean = false;
            helper_->kill();
            helper_->waitForFinished(mountTimeoutMs);
        }
    }
    clean = clean && helper_->exitStatus() == QProcess::NormalExit && helper_->exitCode() == 0;
    helper_.reset();
    // A killed helper leaves a dead mount behind; clearing one that is gone already just fails.
    if (!clean)
        runFusermount({"-u", "-z", "-q", mountPoint_});
    return clean;
}

bool CddaMount::helperEndsByItself() {
    if (!helper_)
        return false;
    // waitForFinished() is false for a helper that has already been seen to end.
    const bool ended = helper_->state() == QProcess::NotRunning || helper_->waitForFinished(mountTimeoutMs);
    if (!ended) {
        helper_->kill();
        helper_->waitForFinished(mountTimeoutMs);
    }
    const bool clean = ended && helper_->exitStatus() == QProcess::NormalExit && helper_->exitCode() == 0;
    helper_.reset();
    return clean;
}

} // namespace tonwick::test
