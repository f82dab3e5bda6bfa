#include "analysis/InspectorProcess.h"

#include "platform/work/Cancellation.h"

namespace tonwick {

void InspectorProcess::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (child_)
        child_->terminate();
}

bool InspectorProcess::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool InspectorProcess::hasChild() const {
    std::lock_guard lock(mutex_);
    return child_.has_value();
}

ChildProcess& InspectorProcess::launchUnlessCancelled(const std::string& program,
                                                      const std::vector<std::string>& arguments,
                                                      int standardOutput, int standardError) {
    std::lock_guard lock(mutex_);
    if (cancelled_)
        throw CancellationError{};
    child_.emplace(ChildProcess::spawn(program, arguments, standardOutput, standardError));
    return *child_;
}

bool InspectorProcess::waitForChildExit() const {
    // Only the runner's thread replaces or reaps the child, so reading it here without the lock is safe;
    // cancel() meanwhile only signals the still unreaped process.
    return child_ ? child_->waitUntilExited() : false;
}

void InspectorProcess::finishProcess() {
    {
        std::lock_guard lock(mutex_);
        if (!child_)
            return;
        child_->terminate();
    }
    waitForChildExit();
    std::lock_guard lock(mutex_);
    child_->reap();
    child_.reset();
}

} // namespace tonwick
