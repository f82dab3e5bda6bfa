#include "support/CddaMount.h"

#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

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

QStringList processesMentioning(const QString& text) {
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/" + pid + "/stat");
        QFile commandLine("/proc/" + pid + "/cmdline");
        if (!status.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = status.readAll();
        const qsizetype nameEnd = stat.lastIndexOf(')');
        if (nameEnd < 0 || stat.mid(nameEnd + 2, 1) == "Z")
            continue;
        const QString line = QString::fromUtf8(commandLine.readAll().replace('\0', ' '));
        if (line.contains(text))
            found.append(line);
    }
    return found;
}

bool waitUntilNoProcessMentions(const QString& text, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!processesMentioning(text).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

CddaMount::CddaMount(const QString& source, const QString& mountPoint)
    : mountPoint_(mountPoint)
    , helper_(std::make_unique<QProcess>()) {
    QDir().mkpath(mountPoint);
    helper_->setProcessChannelMode(QProcess::ForwardedChannels);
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
        // A mount still in use refuses to go; the helper then detaches it when told to stop.
        if (runFusermount({"-u", mountPoint_}) != 0) {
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

} // namespace tonwick::test
