/*
 * Runs one piece of work over several index ranges at once, the calling thread taking range 0, and
 * holds back exceptions until the other threads have joined.
 */
#include "platform/work/ParallelRanges.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace tonwick {

std::size_t parallelRangeCount(std::size_t count, std::size_t minimumPerRange) {
    constexpr std::size_t mostRanges = 8;
    // hardware_concurrency may return 0 when the number is unknown.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // With 10000 items, a minimum of 3000 and eight cores this gives 3 ranges, later cut at 3333
    // and 6666.
    return std::max<std::size_t>(
        1, std::min({cores, mostRanges, count / std::max<std::size_t>(1, minimumPerRange)}));
}

void runInParallelRanges(
    std::size_t count, std::size_t minimumPerRange,
    const std::function<void(std::size_t range, std::size_t begin, std::size_t end)>& work) {
    const std::size_t ranges = parallelRangeCount(count, minimumPerRange);
    // One slot per range, so the threads record failures without a lock.
    std::vector<std::exception_ptr> failures(ranges);
    const auto runRange = [&](std::size_t range) {
        try {
            work(range, count * range / ranges, count * (range + 1) / ranges);
        } catch (...) {
            failures[range] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(ranges - 1);
        for (std::size_t range = 1; range < ranges; ++range)
            helpers.emplace_back(runRange, range);
        runRange(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace tonwick
