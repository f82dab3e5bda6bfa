#include "platform/work/WorkQueue.h"

#include <pthread.h>

namespace tonwick {

WorkQueue::WorkQueue(std::string label)
    : label_(std::move(label))
    , worker_([this] { runLoop(); }) {
    // Thread names are limited to 15 bytes; the tail of the label is the distinctive part.
    const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    available_.notify_one();
    worker_.join();
}

void WorkQueue::submit(std::function<void()> closure) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(closure));
    }
    available_.notify_one();
}

void WorkQueue::runLoop() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        next();
    }
}

// Deliberately leaked: a static object would be destroyed at exit while its worker may still run.
WorkQueue& discQueue() {
    static WorkQueue* queue = new WorkQueue("com.qorvel.disc-io");
    return *queue;
}

WorkQueue& inspectionQueue() {
    static WorkQueue* queue = new WorkQueue("com.qorvel.inspection-process");
    return *queue;
}

WorkQueue& reportFilesQueue() {
    static WorkQueue* queue = new WorkQueue("com.qorvel.report-files");
    return *queue;
}

WorkQueue& libraryQueue() {
    static WorkQueue* queue = new WorkQueue("com.qorvel.library-io");
    return *queue;
}

} // namespace tonwick
