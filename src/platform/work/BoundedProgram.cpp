#include "platform/work/BoundedProgram.h"

#include "platform/files/LocalFile.h"
#include "platform/work/ChildProcess.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace tonwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype maximumErrorBytes = 64 * 1024;
constexpr qsizetype maximumOutputBytes = 64 * 1024;
// How often a stop is noticed while the program runs.
constexpr std::chrono::milliseconds pollInterval{20};
// How long an ended program gets to go after SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds terminationGrace{1000};

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, pollInterval.count()));
}

// Reads what is there; false at the end of the stream.
bool drain(int descriptor, QByteArray& into, qsizetype limit, const QByteArray& name, bool copyToErrors) {
    char buffer[4096];
    const std::size_t count = readSome(descriptor, buffer, sizeof buffer, name);
    if (count == 0)
        return false;
    // Our own standard error may be closed; the copy is kept all the same.
    if (copyToErrors && ::write(STDERR_FILENO, buffer, count) < 0) {
    }
    into.append(buffer, static_cast<qsizetype>(std::min<std::size_t>(
                            count, static_cast<std::size_t>(std::max<qsizetype>(limit - into.size(), 0)))));
    return true;
}

void end(ChildProcess& child) {
    child.terminate();
    const Clock::time_point deadline = Clock::now() + terminationGrace;
    while (!child.hasExited() && Clock::now() < deadline)
        std::this_thread::sleep_for(pollInterval);
    if (!child.hasExited())
        child.kill();
    child.reap();
}

} // namespace

BoundedProgramRun runBoundedProgram(const QByteArray& program, const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds limit, std::stop_token stop) {
    Pipe output = openPipe();
    Pipe errors = openPipe();
    ChildProcess child =
        ChildProcess::spawn(program.toStdString(), arguments, output.writeEnd.get(), errors.writeEnd.get());
    output.writeEnd = FileDescriptor();
    errors.writeEnd = FileDescriptor();

    BoundedProgramRun run;
    const Clock::time_point deadline = Clock::now() + limit;
    bool outputOpen = true;
    bool errorsOpen = true;
    // A daemon the program leaves behind may hold the pipes open, so their end is not waited for once the
    // program itself has exited.
    while (!child.hasExited() || outputOpen || errorsOpen) {
        if (Clock::now() >= deadline || stop.stop_requested()) {
            end(child);
            run.ended = true;
            return run;
        }
        pollfd descriptors[2] = {{outputOpen ? output.readEnd.get() : -1, POLLIN, 0},
                                 {errorsOpen ? errors.readEnd.get() : -1, POLLIN, 0}};
        if (::poll(descriptors, 2, millisecondsUntil(deadline)) > 0) {
            if (descriptors[0].revents)
                outputOpen = drain(descriptors[0].fd, run.output, maximumOutputBytes, program, false);
            if (descriptors[1].revents)
                errorsOpen = drain(descriptors[1].fd, run.errors, maximumErrorBytes, program, true);
        } else if (child.hasExited() && (outputOpen || errorsOpen)) {
            break;
        }
    }
    run.succeeded = child.waitUntilExited();
    child.reap();
    return run;
}

} // namespace tonwick
