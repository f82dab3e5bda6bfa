/*
 * Checks that the shared queues are created once and carry fixed labels, and that destroying a
 * queue first finishes its submitted work in order.
 */
#include "platform/work/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace tonwick {
namespace {

TEST(WorkQueue, FirstUseFromManyThreadsCreatesOneQueue) {
    std::vector<std::future<WorkQueue*>> users;
    // std::launch::async gives each call its own thread, so the first uses can overlap.
    for (int i = 0; i < 8; ++i)
        users.push_back(std::async(std::launch::async, [] { return &reportFilesQueue(); }));
    WorkQueue* first = users.front().get();
    for (auto it = users.begin() + 1; it != users.end(); ++it)
        EXPECT_EQ(it->get(), first);
    EXPECT_EQ(first->label(), "com.qorvel.report-files");
}

TEST(WorkQueue, LabelsAreTheSystemsOwn) {
    EXPECT_EQ(discQueue().label(), "com.qorvel.disc-io");
    EXPECT_EQ(inspectionQueue().label(), "com.qorvel.inspection-process");
    EXPECT_EQ(libraryQueue().label(), "com.qorvel.library-io");
}

TEST(WorkQueue, ADestroyedQueueRunsWhatWasSubmittedThenStops) {
    // Declared outside the block so that it outlives the queue whose tasks write to it.
    std::vector<int> ran;
    {
        WorkQueue queue("test");
        for (int i = 0; i < 3; ++i)
            queue.submit([&ran, i] {
                // The delay leaves tasks waiting when the destructor starts, so an early stop
                // would lose entries.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ran.push_back(i);
            });
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace tonwick
