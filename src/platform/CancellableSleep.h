#pragma once
// An awaitable sleep on the current thread's event loop that ends early with CancellationError when its
// stop token is stopped.

#include "platform/Cancellation.h"

#include <QCoroTask>

#include <chrono>
#include <stop_token>

namespace tonwick {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token token);

} // namespace tonwick
