#pragma once
// Where a mounted disc's audio comes from, one 2352-byte sector at a time: 588 stereo frames of 16-bit
// little-endian samples.

#include "cddafs/AiffHeader.h"

#include <span>
#include <stdexcept>

namespace tonwick::cddafs {

// A sector that could not be read; the file system answers EIO rather than make audio up.
class SectorReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Fills out with the sector's samples (sector numbers count from the end of the lead-in) or throws
    // SectorReadError.
    virtual void readSector(int sector, std::span<unsigned char, sectorBytes> out) = 0;
    // True when the disc may have been exchanged since the source was made or last asked: the drive
    // reports a media change, or cannot say. Never for an image.
    virtual bool mediaChanged() = 0;
};

} // namespace tonwick::cddafs
