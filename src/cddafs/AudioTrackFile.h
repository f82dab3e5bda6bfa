#pragma once
// One audio track as a complete AIFF file: the fixed header followed by the track's sectors, produced on
// demand for reads at any offset and of any length.

#include "cddafs/AiffHeader.h"
#include "cddafs/AiffSectors.h"
#include "cddafs/DiscLayout.h"

#include <cstdint>
#include <span>
#include <string>

namespace tonwick::cddafs {

class AudioTrackFile {
public:
    explicit AudioTrackFile(const AudioTrackSpan& span);

    // "N Audio Track.aiff", N without leading zeros.
    std::string name() const;
    std::uint64_t size() const { return aiffHeaderSize + std::uint64_t(span_.sectorCount) * sectorBytes; }

    // Copies the bytes at offset into out, as many as fit and exist; 0 at or past the end. Throws
    // SectorReadError when a sector of the range cannot be read.
    std::size_t read(AiffSectors& sectors, std::uint64_t offset, std::span<char> out) const;

private:
    AudioTrackSpan span_;
    std::array<unsigned char, aiffHeaderSize> header_;
};

} // namespace tonwick::cddafs
