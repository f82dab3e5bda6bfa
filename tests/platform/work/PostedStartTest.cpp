/*
 * Covers two ways that work depends on the event loop: a coroutine start that is posted to a
 * context object, and a sleep that a stop token can end. The start must wait for a later turn and
 * be dropped with its context; the sleep must report a stop as CancellationError.
 */
#include "platform/work/PostedStart.h"
#include "platform/work/CancellableSleep.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace tonwick {
namespace {

using namespace std::chrono_literals;

TEST(PostedStart, BeginsOnALaterTurnOfTheEventLoop) {
    QObject context;
    bool started = false;
    startPosted(&context, [&]() -> QCoro::Task<> {
        started = true;
        co_return;
    });
    EXPECT_FALSE(started);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(started);
}

TEST(PostedStart, NothingStartsOnceTheContextIsGone) {
    bool started = false;
    {
        // The inner scope destroys the context before the event loop gets a turn to deliver the
        // posted start.
        QObject context;
        startPosted(&context, [&]() -> QCoro::Task<> {
            started = true;
            co_return;
        });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(started);
}

// Turns a cancelled sleep into true and a completed one into false; other exceptions still reach
// the waiting test.
QCoro::Task<bool> sleepEndsCancelled(std::chrono::milliseconds duration, std::stop_token token) {
    try {
        co_await sleepFor(duration, token);
    } catch (const CancellationError&) {
        co_return true;
    }
    co_return false;
}

TEST(CancellableSleep, SleepsItsTimeOrEndsEarlyWhenStopped) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QCoro::waitFor(sleepEndsCancelled(30ms, {})));
    EXPECT_GE(clock.elapsed(), 29);

    std::stop_source source;
    QTimer::singleShot(10, [&] { source.request_stop(); });
    clock.restart();
    EXPECT_TRUE(QCoro::waitFor(sleepEndsCancelled(60s, source.get_token())));
    EXPECT_LT(clock.elapsed(), 10000);

    std::stop_source stopped;
    // The stop comes before the sleep begins, so no later request will arrive to wake it.
    stopped.request_stop();
    EXPECT_TRUE(QCoro::waitFor(sleepEndsCancelled(60s, stopped.get_token())));
}

} // namespace
} // namespace tonwick
