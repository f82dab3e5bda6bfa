#pragma once
// The one way a coroutine awaits blocking work that runs on another thread: the awaiting coroutine is
// suspended, the work runs wherever its state launches it, and the coroutine is resumed on its own thread,
// exactly once, with the work's value or exception. BlockingAudioWork and DetachedWork launch it on a work
// queue and on a detached thread.

#include <QObject>

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace tonwick {

namespace detail {

// Counted from the suspension to the start of the resumption.
inline std::atomic<std::size_t> awaitingWork{0};

template <typename T> struct WorkOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    template <typename Run> void capture(Run& run) {
        try {
            value.emplace(run());
        } catch (...) {
            error = std::current_exception();
        }
    }
    T take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <> struct WorkOutcome<void> {
    std::exception_ptr error;
    template <typename Run> void capture(Run& run) {
        try {
            run();
        } catch (...) {
            error = std::current_exception();
        }
    }
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

// What every launched piece of work shares with its awaiter. A state derived from it provides
// launch(job), which starts job on another thread, runWork(), which the job calls there, and finish(), which
// the awaiter calls on the coroutine's thread before it takes the outcome.
template <typename T> struct ResumingState {
    std::unique_ptr<QObject> resumeContext;
    WorkOutcome<T> outcome;
};

// Copyable, since the coroutine machinery may copy an awaiter; every copy shares one state.
template <typename T, typename State> class ResumingAwaiter {
public:
    explicit ResumingAwaiter(std::shared_ptr<State> state)
        : state_(std::move(state)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        state_->resumeContext = std::make_unique<QObject>();
        QObject* context = state_->resumeContext.get();
        ++awaitingWork;
        state_->launch([state = state_, context, awaiting] {
            auto run = [&state] { return state->runWork(); };
            state->outcome.capture(run);
            QMetaObject::invokeMethod(
                context,
                [awaiting] {
                    --awaitingWork;
                    awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    T await_resume() {
        state_->finish();
        // The resume context belongs to this thread: destroy it here, not wherever the last copy dies.
        state_->resumeContext.reset();
        return state_->outcome.take();
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace detail

// How many coroutines are suspended on blocking work whose resumption has not run yet. A coroutine whose
// owner has gone still ends only once its resumption runs on a later turn of the event loop; tests turn it
// until none is left, so that no suspended frame outlives the test.
inline std::size_t coroutinesAwaitingWork() {
    return detail::awaitingWork.load();
}

} // namespace tonwick
