#pragma once
// Sectors as the sample bytes of an AIFF file (big-endian), keeping the last one read so that reads which
// split a sector between them read it from the disc only once.

#include "cddafs/SectorSource.h"

#include <array>

namespace tonwick::cddafs {

class AiffSectors {
public:
    // The source must outlive this object.
    explicit AiffSectors(SectorSource& source)
        : source_(source) {}

    // The sector's bytes, valid until the next call; SectorReadError when it cannot be read.
    const std::array<unsigned char, sectorBytes>& sector(int number);

private:
    SectorSource& source_;
    int cachedNumber_ = -1;
    std::array<unsigned char, sectorBytes> cached_{};
};

} // namespace tonwick::cddafs
