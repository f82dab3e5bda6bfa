/*
 * Splits item counts into ranges, runs a callback for each range and checks the bookkeeping around
 * it. The ranges must join up without gaps or overlaps, and an exception from one callback must
 * reach the caller after the rest have finished.
 */
#include "platform/work/ParallelRanges.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace tonwick {
namespace {

TEST(ParallelRanges, RangesCoverEveryItemOnceInOrder) {
    for (const std::size_t count : std::vector<std::size_t>{0, 1, 4095, 4096, 8192, 100001}) {
        const std::size_t ranges = parallelRangeCount(count, 4096);
        // A range that is never run keeps begin 1 and end 0, which fails the begin <= end check
        // below.
        std::vector<std::pair<std::size_t, std::size_t>> seen(ranges, {1, 0});
        std::mutex mutex;
        runInParallelRanges(count, 4096, [&](std::size_t range, std::size_t begin, std::size_t end) {
            const std::lock_guard lock(mutex);
            seen[range] = {begin, end};
        });
        std::size_t next = 0;
        for (const auto& [begin, end] : seen) {
            EXPECT_EQ(begin, next) << count;
            EXPECT_LE(begin, end) << count;
            next = end;
        }
        EXPECT_EQ(next, count);
        EXPECT_GE(ranges, 1u);
        // Two ranges need two full minimums: 4095 and 4096 items stay in one range, while 8192 may
        // be split.
        if (count < 2 * 4096) {
            EXPECT_EQ(ranges, 1u) << count;
        }
    }
}

TEST(ParallelRanges, AFailingRangeIsRethrownAfterTheOthersEnded) {
    std::mutex mutex;
    std::size_t ended = 0;
    const std::size_t ranges = parallelRangeCount(100000, 1000);
    EXPECT_THROW(runInParallelRanges(100000, 1000,
                                     [&](std::size_t range, std::size_t, std::size_t) {
                                         if (range == ranges - 1)
                                             throw std::runtime_error("range failed");
                                         const std::lock_guard lock(mutex);
                                         ++ended;
                                     }),
                 std::runtime_error);
    // A call that rethrew before the others ended could leave this count short.
    EXPECT_EQ(ended, ranges - 1);
}

} // namespace
} // namespace tonwick
