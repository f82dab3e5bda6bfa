#pragma once
// Runs a task to its end and keeps its value or its exception, so that tests can check either
// (QCoro::waitFor would lose an exception and never return).

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tonwick::test {

// What a task ended with: its value (std::monostate for a task without one) or its exception.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    // Whether the task has ended.
    bool done = false;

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

template <typename T> using OutcomeValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Runs the task to its end, keeping what it ended with in `outcome`; for a test that starts a task and runs
// the event loop itself until `done`.
template <typename T>
QCoro::Task<> settle(std::shared_ptr<TaskOutcome<OutcomeValue<T>>> outcome, QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Runs the task to its end in a nested event loop.
template <typename T> TaskOutcome<OutcomeValue<T>> waitForOutcome(QCoro::Task<T> task) {
    const auto outcome = std::make_shared<TaskOutcome<OutcomeValue<T>>>();
    QCoro::waitFor(settle<T>(outcome, std::move(task)));
    return std::move(*outcome);
}

} // namespace tonwick::test
