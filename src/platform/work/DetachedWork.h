#pragma once
// Runs a blocking closure on a thread of its own, the way a detached task runs: the awaiting coroutine is
// resumed on its own thread, exactly once, with the closure's value or exception, and nothing stops the
// closure once it has started. The thread is detached, so quitting the application never waits for it (a
// key store read may wait for the user to answer an unlock prompt).

#include "platform/work/ResumingAwaiter.h"

#include <QCoroTask>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace tonwick {
namespace detail {

template <typename T, typename Work> struct DetachedThreadWork : ResumingState<T> {
    explicit DetachedThreadWork(Work work)
        : work(std::move(work)) {}

    template <typename Job> void launch(Job job) { std::thread(std::move(job)).detach(); }
    T runWork() { return work(); }
    void finish() {}

    Work work;
};

template <typename T, typename Work> auto awaitDetached(Work work) {
    return ResumingAwaiter<T, DetachedThreadWork<T, Work>>(
        std::make_shared<DetachedThreadWork<T, Work>>(std::move(work)));
}

} // namespace detail

// Runs work() on a new detached thread; the caller's thread needs an event loop to be resumed. With g++ 12,
// pass the closure as a named variable (std::move it in): a lambda written inside the co_await expression is
// destroyed twice when its captures have destructors.
template <typename Work> auto runDetached(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using T = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<T>)
        co_await detail::awaitDetached<T>(std::move(work));
    else
        co_return co_await detail::awaitDetached<T>(std::move(work));
}

} // namespace tonwick
