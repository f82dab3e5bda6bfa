#pragma once
// A hold on a work queue, so that tests can keep the closures submitted meanwhile waiting.

#include "platform/work/WorkQueue.h"

#include <future>

namespace tonwick::test {

// Keeps the queue busy from construction until release() or destruction, so that closures submitted
// meanwhile wait behind it.
class QueueHold {
public:
    explicit QueueHold(WorkQueue& queue) {
        auto released = released_.get_future().share();
        queue.submit([released] { released.wait(); });
    }
    ~QueueHold() { release(); }
    void release() {
        if (!done_) {
            done_ = true;
            released_.set_value();
        }
    }

private:
    std::promise<void> released_;
    bool done_ = false;
};

} // namespace tonwick::test
