/*
 * Runs closures on worker queues and checks what comes back to the coroutine that awaits them: a
 * value, an error or a cancellation, on which thread, and in which order. A test starts collect,
 * which awaits one run and writes the result into an Outcome, and then QCoro::waitFor runs the
 * event loop until that task is done. Closures and tasks refer to the test's local variables, so a
 * test waits for each task it started before those go out of scope.
 */
#include "platform/work/BlockingAudioWork.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tonwick {
namespace {

using namespace std::chrono_literals;
using BlockingAudioWork::Cancellation;

// Queues of the tests' own; never destroyed, like the process-wide ones.
WorkQueue& testQueue(const char* label) {
    return *new WorkQueue(label);
}

// Occupies a queue until released, so that what is submitted behind it waits.
struct QueueBlocker {
    std::promise<void> release;
    // The closure holds its own share of the future's state, so it does not depend on the
    // blocker's lifetime. Should the blocker be destroyed without a release, the abandoned promise
    // makes the state ready and the queue moves on.
    explicit QueueBlocker(WorkQueue& queue) {
        auto released = release.get_future().share();
        queue.submit([released] { released.wait(); });
    }
};

struct Outcome {
    std::optional<int> value;
    std::string error;
    bool cancelled = false;
    bool done = false;
    QThread* resumedOn = nullptr;
};

// The token and the closure are taken by value, so the coroutine keeps its own copies across the
// suspension. The queue and the outcome are references and must outlive the task.
template <typename Work>
QCoro::Task<> collect(WorkQueue& queue, std::stop_token token, Work work, Outcome& outcome) {
    try {
        outcome.value = co_await BlockingAudioWork::run(queue, token, std::move(work));
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    } catch (const std::runtime_error& error) {
        outcome.error = error.what();
    }
    // Reached after a value and after either caught error, so it records the thread on which the
    // coroutine resumed in each of these cases.
    outcome.resumedOn = QThread::currentThread();
    outcome.done = true;
}

TEST(BlockingAudioWork, CancelledBeforeStartSkipsTheClosureOnceTheQueueReachesIt) {
    WorkQueue& queue = testQueue("test-cancel-before");
    QueueBlocker blocker(queue);
    std::stop_source source;
    source.request_stop();
    std::atomic<bool> ran = false;
    Outcome outcome;
    auto task = collect(
        queue, source.get_token(),
        [&](const Cancellation&) {
            ran = true;
            return 1;
        },
        outcome);
    // Runs the event loop meanwhile, so that a cancellation delivered too early would have the
    // chance to resume the coroutine and set done.
    QTest::qWait(50);
    EXPECT_FALSE(outcome.done) << "the error must wait for the items queued before it";
    blocker.release.set_value();
    QCoro::waitFor(task);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(ran);
}

TEST(BlockingAudioWork, CancelledWhileRunningDeliversTheClosuresOwnOutcome) {
    WorkQueue& queue = testQueue("test-cancel-during");
    std::stop_source ignoringSource, pollingSource;
    Outcome ignoring, polling;
    // Spins until a stop is requested, so each source below has to be stopped or its closure would
    // hold the queue for good.
    auto waitForFlag = [](const Cancellation& cancellation) {
        while (!cancellation.isCancelled())
            std::this_thread::sleep_for(1ms);
    };
    auto ignoringTask = collect(
        queue, ignoringSource.get_token(),
        [&](const Cancellation& cancellation) {
            waitForFlag(cancellation);
            return 42;
        },
        ignoring);
    // Shares the queue with the first closure and so starts after that one returns. It has a
    // source of its own, which keeps the first stop from reaching it.
    auto pollingTask = collect(
        queue, pollingSource.get_token(),
        [&](const Cancellation& cancellation) {
            waitForFlag(cancellation);
            cancellation.throwIfCancelled();
            return 7;
        },
        polling);
    // Gives the first closure time to start. A stop requested before that would skip the closure
    // and report a cancellation where 42 is expected.
    QTest::qWait(20);
    ignoringSource.request_stop();
    QCoro::waitFor(ignoringTask);
    EXPECT_EQ(ignoring.value, 42);
    EXPECT_FALSE(ignoring.cancelled);
    pollingSource.request_stop();
    QCoro::waitFor(pollingTask);
    EXPECT_TRUE(polling.cancelled);
}

TEST(BlockingAudioWork, ResumesOnTheAwaitingThreadWithValueOrError) {
    WorkQueue& queue = testQueue("test-outcome");
    Outcome value, error;
    // Written on the worker and read here once waitFor has returned, so it needs no atomic.
    std::thread::id workerThread;
    auto valueTask = collect(
        queue, {},
        [&](const Cancellation&) {
            workerThread = std::this_thread::get_id();
            return 5;
        },
        value);
    auto errorTask = collect(
        queue, {}, [](const Cancellation&) -> int { throw std::runtime_error("disk full"); }, error);
    QCoro::waitFor(valueTask);
    QCoro::waitFor(errorTask);
    EXPECT_EQ(value.value, 5);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(value.resumedOn, QThread::currentThread());
    EXPECT_EQ(error.error, "disk full");
    EXPECT_EQ(error.resumedOn, QThread::currentThread());
}

TEST(BlockingAudioWork, OneQueueRunsInOrderAndTwoQueuesOverlap) {
    WorkQueue& first = testQueue("test-order-a");
    WorkQueue& second = testQueue("test-order-b");
    std::atomic<int> running = 0, mostAtOnce = 0;
    std::vector<int> order;
    std::mutex orderLock;
    auto step = [&](int label) {
        // The label is captured by value because step has returned, and its parameter is gone, by
        // the time the closure runs. The counters and the list are shared by reference.
        return [&, label](const Cancellation&) {
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            // Keeps each closure running long enough for an overlap to show: if the queue ran both
            // at once, the second would count 2.
            std::this_thread::sleep_for(30ms);
            {
                std::lock_guard lock(orderLock);
                order.push_back(label);
            }
            --running;
            return label;
        };
    };
    Outcome a, b;
    auto taskA = collect(first, {}, step(1), a);
    auto taskB = collect(first, {}, step(2), b);
    QCoro::waitFor(taskA);
    QCoro::waitFor(taskB);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(mostAtOnce, 1);

    // Each closure waits for the other to start, which only closures that run at the same time both see.
    std::mutex meetingLock;
    std::condition_variable arrived;
    int started = 0;
    auto meet = [&](const Cancellation&) {
        std::unique_lock lock(meetingLock);
        ++started;
        arrived.notify_all();
        // Waiting releases the lock, which lets the other closure in to raise the count to 2. The
        // condition also covers the closure that arrives second, which finds 2 and does not wait.
        // If the queues did not overlap, the first would give up after 10 seconds and return 0
        // instead of hanging.
        return arrived.wait_for(lock, 10s, [&] { return started == 2; }) ? 1 : 0;
    };
    Outcome c, d;
    auto taskC = collect(first, {}, meet, c);
    auto taskD = collect(second, {}, meet, d);
    QCoro::waitFor(taskC);
    QCoro::waitFor(taskD);
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(d.value, 1);
}

} // namespace
} // namespace tonwick
