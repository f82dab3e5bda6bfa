#pragma once
// An awaitable sleep on the current thread's event loop (a monotonic timer) that ends early with
// CancellationError when its stop token is stopped, and the injectable form that code which waits takes.

#include "platform/work/Cancellation.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stop_token>

namespace tonwick {

// Waits for the duration; throws CancellationError as soon as the token is stopped. Production code passes
// sleepFor; tests pass a sleep they fire themselves.
using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds, std::stop_token)>;

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token token);

} // namespace tonwick
