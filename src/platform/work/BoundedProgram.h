#pragma once
// A short-lived helper program run to its end within a time limit: its standard output and standard error
// are collected (standard error also copied to ours), and a program that outlives the limit, or whose run
// is stopped, is ended (SIGTERM, then SIGKILL) and reaped, so the caller never waits much longer than the
// limit.

#include <QByteArray>

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace tonwick {

struct BoundedProgramRun {
    // Exited by itself with status 0.
    bool succeeded = false;
    // Ended because the limit passed or the run was stopped.
    bool ended = false;
    QByteArray output;
    // The first 64 KiB of its standard error.
    QByteArray errors;
};

// Throws std::system_error when the program cannot be started.
BoundedProgramRun runBoundedProgram(const QByteArray& program, const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds limit, std::stop_token stop = {});

} // namespace tonwick
