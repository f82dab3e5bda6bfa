#pragma once
// Runs a blocking closure on a serial work queue from a coroutine without blocking the coroutine's thread.
// Stopping the coroutine's token only sets a flag the closure may poll; a closure not yet started is skipped.

#include "platform/work/Cancellation.h"
#include "platform/work/ResumingAwaiter.h"
#include "platform/work/WorkQueue.h"

#include <QCoroTask>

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

struct CancelOnStop {
    std::shared_ptr<Cancellation> cancellation;
    void operator()() const { cancellation->cancel(); }
};

template <typename T, typename Work> struct QueuedWork : tonwick::detail::ResumingState<T> {
    QueuedWork(WorkQueue& queue, std::stop_token token, Work work)
        : queue(queue)
        , token(std::move(token))
        , work(std::move(work)) {}

    template <typename Job> void launch(Job job) {
        // Runs the handler at once when the token is already stopped, before anything is queued.
        onStop.emplace(token, CancelOnStop{cancellation});
        queue.submit(std::move(job));
    }
    T runWork() {
        if (cancellation->isCancelled())
            throw CancellationError{};
        return work(*cancellation);
    }
    void finish() { onStop.reset(); }

    WorkQueue& queue;
    std::stop_token token;
    Work work;
    std::shared_ptr<Cancellation> cancellation = std::make_shared<Cancellation>();
    std::optional<std::stop_callback<CancelOnStop>> onStop;
};

template <typename T, typename Work> auto awaitQueued(WorkQueue& queue, std::stop_token token, Work work) {
    return tonwick::detail::ResumingAwaiter<T, QueuedWork<T, Work>>(
        std::make_shared<QueuedWork<T, Work>>(queue, std::move(token), std::move(work)));
}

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
        co_await detail::awaitQueued<T>(queue, std::move(token), std::move(work));
    else
        co_return co_await detail::awaitQueued<T>(queue, std::move(token), std::move(work));
}

} // namespace tonwick::BlockingAudioWork
