#include "platform/work/CancellableSleep.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>
#include <optional>

namespace tonwick {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token token) {
    throwIfCancelled(token);
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // A coarse timer may fire a little early; a sleep never ends before its time.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(duration);
    QTimer* raw = timer.get();
    // The stop callback may run on another thread: it only posts the early timeout to the timer's thread.
    std::stop_callback onStop(token, [raw] {
        QMetaObject::invokeMethod(
            raw,
            [raw] {
                raw->setInterval(0);
                raw->start();
            },
            Qt::QueuedConnection);
    });
    raw->start();
    co_await qCoro(raw).waitForTimeout();
    throwIfCancelled(token);
}

} // namespace tonwick
