#pragma once
// A child program started with posix_spawn: no shell, an absolute program path, standard input from
// /dev/null, no descriptor above standard error, and an environment cleaned of the variables that change
// what ffmpeg prints or writes.
//
// Waiting is split so that the process id stays valid until the owner reaps it under its own lock:
// waitUntilExited() leaves the exited child unreaped, so terminate() can never signal a reused id.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tonwick {

class ChildProcess {
public:
    // Starts program with arguments (argv[0] is the program path); the child's standard output and standard
    // error are dup'ed from the given descriptors. Throws std::system_error when the launch fails.
    static ChildProcess spawn(const std::string& program, const std::vector<std::string>& arguments,
                              int standardOutput, int standardError);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Terminates and reaps a child that is still unreaped, so no zombie outlives its owner.
    ~ChildProcess();

    // Asks the child politely to stop (SIGTERM); does nothing once it has been reaped.
    void terminate();

    // Stops the child at once (SIGKILL), for one that did not stop when asked; nothing once reaped.
    void kill();

    // True once the child has exited, without waiting and without reaping it.
    bool hasExited() const;

    // Blocks until the child has exited, without reaping it, and tells whether it exited normally with
    // status 0. Safe to call while another thread terminates the child.
    bool waitUntilExited() const;

    // Reaps the child, waiting for its exit if need be.
    void reap();

    bool isReaped() const { return reaped_; }

    // The child's process id; it may name another process once the child has been reaped.
    pid_t processID() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid)
        : pid_(pid) {}
    // Terminates and reaps a child that is still unreaped.
    void release();

    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Starts program with arguments in a session of its own and does not wait for it, so it outlives this
// process and no hang-up of this session reaches it. Standard input is /dev/null, standard output and error
// are this process's; arguments are raw bytes. Throws std::system_error when the launch fails.
void startDetachedProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace tonwick
