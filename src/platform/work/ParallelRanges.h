#pragma once
// Splits a count of items into contiguous ranges and works on them at once: one on the calling thread, the
// others on threads of their own, all joined before it returns. For pure work over data nobody changes
// meanwhile, whose parts are put together in range order afterwards.

#include <cstddef>
#include <functional>

namespace tonwick {

// How many ranges runInParallelRanges makes of count items with at least minimumPerRange in each: one for a
// small count, at most one per core and never more than eight.
std::size_t parallelRangeCount(std::size_t count, std::size_t minimumPerRange);

// Calls work(range, begin, end) once per range, ranges covering [0, count) in order. The first exception a
// range throws is rethrown once every range has ended.
void runInParallelRanges(
    std::size_t count, std::size_t minimumPerRange,
    const std::function<void(std::size_t range, std::size_t begin, std::size_t end)>& work);

} // namespace tonwick
