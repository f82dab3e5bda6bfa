/*
 * Swaps the two bytes of each 16-bit sample after reading and keeps one sector.
 */
#include "cddafs/AiffSectors.h"

#include <utility>

namespace tonwick::cddafs {

const std::array<unsigned char, sectorBytes>& AiffSectors::sector(int number) {
    if (number == cachedNumber_)
        return cached_;
    // Invalidated first, because a read that throws may leave cached_ partly overwritten.
    cachedNumber_ = -1;
    source_.readSector(number, cached_);
    for (std::size_t index = 0; index < sectorBytes; index += 2)
        std::swap(cached_[index], cached_[index + 1]);
    cachedNumber_ = number;
    return cached_;
}

} // namespace tonwick::cddafs
