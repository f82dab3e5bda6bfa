#pragma once
// Runs a task to its end in a nested event loop and keeps its value or its exception, so that tests can
// check either (QCoro::waitFor would lose an exception and never return).

#include <QCoroTask>

#include <exception>
#include <optional>

namespace tonwick::test {

template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The exception if it is an E, else null.
    template <typename E> const E* errorAs() const {
        if (!error)
            return nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return &e;
        } catch (...) {
        }
        return nullptr;
    }
};

template <typename T> TaskOutcome<T> waitForOutcome(QCoro::Task<T> task) {
    auto settle = [](QCoro::Task<T> running) -> QCoro::Task<TaskOutcome<T>> {
        TaskOutcome<T> outcome;
        try {
            outcome.value = co_await std::move(running);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    return QCoro::waitFor(settle(std::move(task)));
}

} // namespace tonwick::test
