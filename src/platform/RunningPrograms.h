#pragma once
// The programs that the system's processes run, as /proc shows them.

#include <QByteArray>

#include <vector>

namespace tonwick {

// The executable path of every process whose /proc/PID/exe this process may read, in no set order. The
// kernel adds " (deleted)" to the path of a program file removed since it was started.
std::vector<QByteArray> runningProgramPaths();

} // namespace tonwick
