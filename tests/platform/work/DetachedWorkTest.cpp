/*
 * Awaits closures through runDetached inside a coroutine that the test's own thread waits on. The
 * checks cover which thread runs the closure, which one resumes, and how a thrown exception
 * travels back through the co_await.
 */
#include "platform/work/DetachedWork.h"
#include "support/TaskOutcome.h"

#include <QCoroTask>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace tonwick {
namespace {

TEST(DetachedWork, RunsOffTheCallersThreadAndResumesOnIt) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread::id resumedOn;
    auto work = [&ranOn] {
        ranOn = std::this_thread::get_id();
        return 42;
    };
    auto run = [&]() -> QCoro::Task<int> {
        const int value = co_await runDetached(std::move(work));
        resumedOn = std::this_thread::get_id();
        co_return value;
    };
    EXPECT_EQ(QCoro::waitFor(run()), 42);
    // A default-constructed id would differ from caller too, so it is the 42 above that shows the
    // closure really ran.
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(resumedOn, caller);
}

TEST(DetachedWork, PassesTheClosuresExceptionToTheCaller) {
    auto work = []() -> int { throw std::runtime_error("no key store"); };
    auto run = [&]() -> QCoro::Task<int> { co_return co_await runDetached(std::move(work)); };
    const auto outcome = test::waitForOutcome(run());
    // The assertion ends the test here on a null pointer, which the next line would dereference.
    ASSERT_NE(outcome.errorAs<std::runtime_error>(), nullptr);
    EXPECT_STREQ(outcome.errorAs<std::runtime_error>()->what(), "no key store");
}

} // namespace
} // namespace tonwick
