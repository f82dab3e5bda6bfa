#pragma once
// Runs blocking work on Qt's global thread pool from a coroutine, which resumes on its own thread with the
// work's value or exception. The work cannot be interrupted: it polls its own stop token.

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tonwick::QorvelSelfUpdater {

namespace detail {

template <typename T> struct OffThreadOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace detail

// With g++ 12, pass the closure as a named variable (std::move it in): a lambda written inside the co_await
// expression is destroyed twice when its captures have destructors.
template <typename Work> auto runOffThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using T = std::invoke_result_t<Work&>;
    using Outcome = detail::OffThreadOutcome<T>;
    auto capture = [work = std::move(work)]() mutable {
        Outcome result;
        try {
            result.value.emplace(work());
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(capture));
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace tonwick::QorvelSelfUpdater
