/*
 * One walk over /proc serves both queries: runningProcesses() reads the status and command line of
 * each process and lets a filter judge them, by text for processesMentioning() and by parent id
 * for runningChildProcesses(). The waiting function repeats the text query until it finds nothing
 * or its deadline passes.
 */
#include "support/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <functional>

namespace tonwick::test {
namespace {

// The command lines of the running processes (zombies left out) whose parent's id the filter accepts.
QStringList runningProcesses(const std::function<bool(const QByteArray& parent, const QString&)>& accepts) {
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/" + pid + "/stat");
        QFile commandLine("/proc/" + pid + "/cmdline");
        // Entries that are not processes have no such files, and a process may end after the
        // listing, so a failed open only skips the entry.
        if (!status.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = status.readAll();
        // A process name may itself contain spaces and parentheses, so only the last ")" ends it:
        // "42 (a) b) S 7" leaves the fields "S" and "7".
        const qsizetype nameEnd = stat.lastIndexOf(')');
        if (nameEnd < 0)
            continue;
        // After the name come the state and the parent's id.
        const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z")
            continue;
        const QString line = QString::fromUtf8(commandLine.readAll().replace('\0', ' ')).trimmed();
        if (accepts(fields[1], line))
            found.append(line);
    }
    return found;
}

} // namespace

QStringList processesMentioning(const QString& text) {
    return runningProcesses([&](const QByteArray&, const QString& line) { return line.contains(text); });
}

bool waitUntilNoProcessMentions(const QString& text, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!processesMentioning(text).isEmpty()) {
        // Checked after a look at the processes, so even a time-out of 0 looks once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

QStringList runningChildProcesses() {
    const QByteArray self = QByteArray::number(getpid());
    return runningProcesses([&](const QByteArray& parent, const QString&) { return parent == self; });
}

} // namespace tonwick::test
