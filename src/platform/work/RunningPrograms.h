#pragma once
// The programs that the system's processes run, as /proc shows them.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <vector>

namespace tonwick {

// The executable path of every process whose /proc/PID/exe this process may read, in no set order. The
// kernel adds " (deleted)" to the path of a program file removed since it was started.
std::vector<QByteArray> runningProgramPaths();

struct RunningProcess {
    qint64 processID = 0;
    // As runningProgramPaths gives it; empty where it cannot be read.
    QByteArray program;
    // The command line, argument 0 first; empty where it cannot be read.
    QList<QByteArray> arguments;
};

// Every process whose /proc/PID this process may read, in no set order.
std::vector<RunningProcess> runningProcesses();

} // namespace tonwick
