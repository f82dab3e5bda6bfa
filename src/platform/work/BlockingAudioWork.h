#pragma once
// Runs a blocking closure on a serial work queue from a coroutine without blocking the coroutine's thread.
// Stopping the coroutine's token only sets a flag the closure may poll; a closure not yet started is skipped.

#include "platform/work/Cancellation.h"
#include "platform/work/WorkQueue.h"

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace tonwick::BlockingAudioWork {

// The cancellation flag shared by one run's stop handler, its queued item and its closure.
class Cancellation {
public:
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // For closures that poll between units of work.
    void throwIfCancelled() const {
        if (isCancelled())
            throw CancellationError{};
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
};

namespace detail {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    template <typename Work> void capture(Work& work, const Cancellation& cancellation) {
        value.emplace(work(cancellation));
    }
    T take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <> struct Outcome<void> {
    std::exception_ptr error;
    template <typename Work> void capture(Work& work, const Cancellation& cancellation) {
        work(cancellation);
    }
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

struct CancelOnStop {
    std::shared_ptr<Cancellation> cancellation;
    void operator()() const { cancellation->cancel(); }
};

// Copyable, since the coroutine machinery may copy an awaiter; every copy shares one state.
template <typename T, typename Work> class Awaiter {
public:
    Awaiter(WorkQueue& queue, std::stop_token token, Work work)
        : state_(std::make_shared<State>(queue, std::move(token), std::move(work))) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        State& state = *state_;
        // Runs the handler at once when the token is already stopped, before anything is queued.
        state.onStop.emplace(state.token, CancelOnStop{state.cancellation});
        state.resumeContext = std::make_unique<QObject>();
        QObject* context = state.resumeContext.get();
        state.queue.submit([state = state_, context, awaiting] {
            if (state->cancellation->isCancelled()) {
                state->outcome.error = std::make_exception_ptr(CancellationError{});
            } else {
                try {
                    state->outcome.capture(state->work, *state->cancellation);
                } catch (...) {
                    state->outcome.error = std::current_exception();
                }
            }
            QMetaObject::invokeMethod(
                context, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        });
    }

    T await_resume() {
        state_->onStop.reset();
        // The resume context belongs to this thread: destroy it here, not wherever the last copy dies.
        state_->resumeContext.reset();
        return state_->outcome.take();
    }

private:
    struct State {
        State(WorkQueue& queue, std::stop_token token, Work work)
            : queue(queue)
            , token(std::move(token))
            , work(std::move(work)) {}
        WorkQueue& queue;
        std::stop_token token;
        Work work;
        std::shared_ptr<Cancellation> cancellation = std::make_shared<Cancellation>();
        std::optional<std::stop_callback<CancelOnStop>> onStop;
        std::unique_ptr<QObject> resumeContext;
        Outcome<T> outcome;
    };
    std::shared_ptr<State> state_;
};

} // namespace detail

// Runs work(const Cancellation&) on the queue and resumes the caller on its own thread, exactly once, with
// the closure's value or exception. Cancelled before the queue reaches the item: CancellationError, then.
// With g++ 12, pass the closure as a named variable (std::move it in): a lambda written inside the co_await
// expression is destroyed twice when its captures have destructors.
template <typename Work>
auto run(WorkQueue& queue, std::stop_token token, Work work)
    -> QCoro::Task<std::invoke_result_t<Work&, const Cancellation&>> {
    using T = std::invoke_result_t<Work&, const Cancellation&>;
    if constexpr (std::is_void_v<T>)
        co_await detail::Awaiter<T, Work>(queue, std::move(token), std::move(work));
    else
        co_return co_await detail::Awaiter<T, Work>(queue, std::move(token), std::move(work));
}

} // namespace tonwick::BlockingAudioWork
