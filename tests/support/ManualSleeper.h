#pragma once
// A sleep for tests that wait: the test fires it and reads the durations asked for.

#include "platform/work/CancellableSleep.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <stop_token>
#include <vector>

namespace tonwick::test {

// A sleep that ends only when the test fires it, or with CancellationError once its token is stopped.
class ManualSleeper {
public:
    Sleeper sleeper() {
        return [state = state_](std::chrono::milliseconds duration, std::stop_token token) {
            return sleep(state, duration, std::move(token));
        };
    }

    // Durations asked for so far, in order.
    const std::vector<std::chrono::milliseconds>& requested() const { return state_->requested; }

    int pendingCount() const {
        int count = 0;
        for (const auto& sleep : state_->pending)
            count += sleep->resumed ? 0 : 1;
        return count;
    }

    // Ends every pending sleep normally.
    void fireAll() {
        auto pending = std::move(state_->pending);
        state_->pending.clear();
        for (const auto& sleep : pending)
            resume(sleep, false);
    }

private:
    struct PendingSleep {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool cancelled = false;
    };
    struct State {
        std::vector<std::chrono::milliseconds> requested;
        std::vector<std::shared_ptr<PendingSleep>> pending;
    };
    struct Suspend {
        std::shared_ptr<PendingSleep> sleep;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { sleep->handle = handle; }
        void await_resume() const noexcept {}
    };

    static void resume(const std::shared_ptr<PendingSleep>& sleep, bool cancelled) {
        if (sleep->resumed || !sleep->handle)
            return;
        sleep->resumed = true;
        sleep->cancelled = cancelled;
        sleep->handle.resume();
    }

    static QCoro::Task<> sleep(std::shared_ptr<State> state, std::chrono::milliseconds duration,
                               std::stop_token token) {
        state->requested.push_back(duration);
        auto pending = std::make_shared<PendingSleep>();
        state->pending.push_back(pending);
        // Resumes on a later turn, never inside request_stop().
        std::stop_callback onStop(token, [pending] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [pending] { resume(pending, true); }, Qt::QueuedConnection);
        });
        // Named: g++ 12 destroys an aggregate temporary inside a co_await expression twice.
        Suspend suspend{pending};
        co_await suspend;
        if (pending->cancelled)
            throw CancellationError{};
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tonwick::test
