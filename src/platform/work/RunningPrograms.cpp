/*
 * Lists processes by walking the all-digit folder names in /proc, which are process ids, and
 * reading the exe link and cmdline file below them. A process may end between the listing and the
 * reads: a link that cannot be read gives an empty path, and in runningProcesses an exception
 * skips that process alone.
 */
#include "platform/work/RunningPrograms.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace tonwick {

namespace {

QList<QByteArray> processFolders() {
    QList<QByteArray> names = listFolder("/proc");
    names.removeIf([](const QByteArray& name) {
        return !std::all_of(name.begin(), name.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    });
    return names;
}

// Kernel threads have no executable, and other users' processes may be closed to us.
QByteArray programOf(const QByteArray& processFolder) {
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + processFolder + "/exe";
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer is treated as unreadable.
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length > 0 && length < static_cast<ssize_t>(sizeof target))
        return QByteArray(target, length);
    return {};
}

QList<QByteArray> argumentsOf(const QByteArray& processFolder) {
    QByteArray line = readFile("/proc/" + processFolder + "/cmdline");
    if (line.isEmpty())
        return {};
    // Arguments normally end in a zero byte: without the chop, "a\0b\0" would split into three
    // parts, the last one empty.
    if (line.endsWith('\0'))
        line.chop(1);
    return line.split('\0');
}

} // namespace

std::vector<QByteArray> runningProgramPaths() {
    std::vector<QByteArray> paths;
    for (const QByteArray& name : processFolders()) {
        QByteArray program = programOf(name);
        if (!program.isEmpty())
            paths.push_back(std::move(program));
    }
    return paths;
}

std::vector<RunningProcess> runningProcesses() {
    std::vector<RunningProcess> processes;
    for (const QByteArray& name : processFolders()) {
        try {
            processes.push_back({name.toLongLong(), programOf(name), argumentsOf(name)});
        } catch (const std::exception&) {
            // The process ended while it was read.
        }
    }
    return processes;
}

} // namespace tonwick
