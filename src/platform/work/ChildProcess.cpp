/*
 * Launches programs with posix_spawn and tracks a child by two fields, pid_ and reaped_. The
 * waiting methods use waitid with WNOWAIT, which leaves the exited child as a zombie that holds
 * its id, so a signal sent before reap() cannot reach a stranger. Once reap() has set reaped_,
 * signals are no longer sent and waits return at once. The fields have no lock, so an owner that
 * shares the object between threads must keep reap() apart from the signalling calls.
 */
#include "platform/work/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

extern char** environ;

namespace tonwick {
namespace {

// Variables that make ffmpeg colour its log lines or write report files of its own.
constexpr const char* removedVariables[] = {"AV_LOG_FORCE_COLOR=", "AV_LOG_FORCE_256COLOR=", "FFREPORT="};

// The entries point into environ and are not copied, so the list is good only while the
// environment stays unchanged.
std::vector<char*> cleanedEnvironment() {
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        bool removed = false;
        // The prefixes end in "=", so a longer name such as FFREPORTS is kept.
        for (const char* prefix : removedVariables)
            removed = removed || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (!removed)
            environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    return environment;
}

void check(int result, const char* what) {
    if (result != 0)
        throw std::system_error(result, std::generic_category(), what);
}

// Starts program with standard input from /dev/null and the given output descriptors; a new session when
// `ownSession`.
pid_t start(const std::string& program, const std::vector<std::string>& arguments, int standardOutput,
            int standardError, bool ownSession) {
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    struct ActionsGuard {
        posix_spawn_file_actions_t* actions;
        ~ActionsGuard() { posix_spawn_file_actions_destroy(actions); }
    } guard{&actions};
    // The child carries out these actions in the order added: closing from descriptor 3 upwards
    // must come last, or the sources of the two dup2 calls could be gone.
    check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "addopen");
    check(posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO), "adddup2");
    check(posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO), "adddup2");
    // Close-on-exec covers only our own descriptors; whoever launched us may have leaked others.
    check(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1), "addclosefrom");
    posix_spawnattr_t attributes;
    check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
    struct AttributesGuard {
        posix_spawnattr_t* attributes;
        ~AttributesGuard() { posix_spawnattr_destroy(attributes); }
    } attributesGuard{&attributes};
    if (ownSession)
        check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID), "posix_spawnattr_setflags");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment = cleanedEnvironment();

    pid_t pid = -1;
    check(posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.data()),
          ("cannot start " + program).c_str());
    return pid;
}

} // namespace

ChildProcess ChildProcess::spawn(const std::string& program, const std::vector<std::string>& arguments,
                                 int standardOutput, int standardError) {
    return ChildProcess(start(program, arguments, standardOutput, standardError, false));
}

void startDetachedProgram(const std::string& program, const std::vector<std::string>& arguments) {
    start(program, arguments, STDOUT_FILENO, STDERR_FILENO, true);
}

// The source is left with id -1 and marked reaped, so its destructor neither signals nor waits for
// the child that moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1))
    , reaped_(std::exchange(other.reaped_, true)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held until now is ended first; overwriting its id would leave nobody to reap
        // it.
        release();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = std::exchange(other.reaped_, true);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    release();
}

void ChildProcess::release() {
    if (pid_ > 0 && !reaped_) {
        terminate();
        reap();
    }
}

void ChildProcess::terminate() {
    // kill with 0 or -1 would signal a whole group or every process it may, hence the test for a
    // positive id.
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, SIGTERM);
}

void ChildProcess::kill() {
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, SIGKILL);
}

bool ChildProcess::hasExited() const {
    if (pid_ <= 0 || reaped_)
        return true;
    // A waitid error other than EINTR counts as exited, so a caller that polls does not go on for
    // ever.
    siginfo_t info{};
    int result;
    while ((result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG)) != 0 &&
           errno == EINTR) {
    }
    // waitid leaves si_pid 0 while the child runs.
    return result != 0 || info.si_pid != 0;
}

bool ChildProcess::waitUntilExited() const {
    if (pid_ <= 0 || reaped_)
        return false;
    siginfo_t info{};
    int result;
    while ((result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT)) != 0 &&
           errno == EINTR) {
    }
    // si_status is an exit code only with CLD_EXITED; for a child killed by SIGTERM it holds 15,
    // the signal's number.
    return result == 0 && info.si_code == CLD_EXITED && info.si_status == 0;
}

void ChildProcess::reap() {
    if (pid_ <= 0 || reaped_)
        return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Set even when waitpid fails, so the id is never signalled or waited for again.
    reaped_ = true;
}

} // namespace tonwick
