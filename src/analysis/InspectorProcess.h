#pragma once
// The cancellable holder of the program that one analysis is running. One object serves the probe and then
// the decode step; cancel() from any thread terminates the running program and refuses every later launch.

#include "platform/Bundle.h"
#include "platform/work/ChildProcess.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tonwick {

class InspectorProcess {
public:
    // The programs are looked up in the bundle's Contents/Helpers; tests pass a fixture bundle.
    explicit InspectorProcess(Bundle bundle = Bundle::main())
        : bundle_(std::move(bundle)) {}
    InspectorProcess(const InspectorProcess&) = delete;
    InspectorProcess& operator=(const InspectorProcess&) = delete;

    void cancel();

    bool isCancelled() const;
    bool hasChild() const;
    const Bundle& bundle() const { return bundle_; }

private:
    friend class ToolRun;

    // Under the lock: throws CancellationError when cancelled, else launches the program and keeps it.
    ChildProcess& launchUnlessCancelled(const std::string& program, const std::vector<std::string>& arguments,
                                        int standardOutput, int standardError);
    // Terminates the child if it still runs, waits for its exit outside the lock, then reaps and clears it.
    void finishProcess();
    bool waitForChildExit() const;

    Bundle bundle_;
    mutable std::mutex mutex_;
    std::optional<ChildProcess> child_;
    bool cancelled_ = false;
};

} // namespace tonwick
