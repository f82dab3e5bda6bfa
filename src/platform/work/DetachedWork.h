#pragma once
// Runs a blocking closure on a thread of its own, the way a detached task runs: the awaiting coroutine is
// resumed on its own thread, exactly once, with the closure's value or exception, and nothing stops the
// closure once it has started. The thread is detached, so quitting the application never waits for it (a
// key store read may wait for the user to answer an unlock prompt).

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace tonwick {
namespace detail {

template <typename T> struct DetachedOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    template <typename Work> void capture(Work& work) { value.emplace(work()); }
    T take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <> struct DetachedOutcome<void> {
    std::exception_ptr error;
    template <typename Work> void capture(Work& work) { work(); }
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

// Copyable, since the coroutine machinery may copy an awaiter; every copy shares one state.
template <typename T, typename Work> class DetachedAwaiter {
public:
    explicit DetachedAwaiter(Work work)
        : state_(std::make_shared<State>(std::move(work))) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        state_->resumeContext = std::make_unique<QObject>();
        QObject* context = state_->resumeContext.get();
        std::thread([state = state_, context, awaiting] {
            try {
                state->outcome.capture(state->work);
            } catch (...) {
                state->outcome.error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        }).detach();
    }

    T await_resume() {
        // The resume context belongs to this thread: destroy it here, not wherever the last copy dies.
        state_->resumeContext.reset();
        return state_->outcome.take();
    }

private:
    struct State {
        explicit State(Work work)
            : work(std::move(work)) {}
        Work work;
        std::unique_ptr<QObject> resumeContext;
        DetachedOutcome<T> outcome;
    };
    std::shared_ptr<State> state_;
};

} // namespace detail

// Runs work() on a new detached thread; the caller's thread needs an event loop to be resumed. With g++ 12,
// pass the closure as a named variable (std::move it in): a lambda written inside the co_await expression is
// destroyed twice when its captures have destructors.
template <typename Work> auto runDetached(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using T = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<T>)
        co_await detail::DetachedAwaiter<T, Work>(std::move(work));
    else
        co_return co_await detail::DetachedAwaiter<T, Work>(std::move(work));
}

} // namespace tonwick
