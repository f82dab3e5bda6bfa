#pragma once
// Starts an asynchronous task on a later turn of the event loop, the way a newly created task is enqueued
// rather than run inline. QCoro tasks are eager, so every task started from GUI-thread code goes through
// here.

#include <QObject>
#include <QTimer>

#include <utility>

namespace tonwick {

// Calls start() on the context's thread once control returns to the event loop; nothing happens when the
// context is destroyed first. start() returns the task, which then runs detached: it must catch its own
// errors.
template <typename Start> void startPosted(QObject* context, Start start) {
    QTimer::singleShot(0, context, [start = std::move(start)]() mutable { start(); });
}

} // namespace tonwick
