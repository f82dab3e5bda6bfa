#pragma once
// A serial work queue: one named worker thread that runs submitted closures one at a time, in order. A queue
// that is destroyed first runs what was submitted to it, then joins its worker.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tonwick {

class WorkQueue {
public:
    explicit WorkQueue(std::string label);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues the closure behind everything submitted before it. Closures must not throw.
    void submit(std::function<void()> closure);

private:
    void runLoop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

// The four process-wide queues, each created on first use exactly once and never destroyed.
WorkQueue& discQueue();
WorkQueue& inspectionQueue();
WorkQueue& reportFilesQueue();
WorkQueue& libraryQueue();

} // namespace tonwick
