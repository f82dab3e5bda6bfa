#pragma once
// The fixed header of a CD track's AIFF file: FORM/AIFF, COMM (2 channels, the frame count, 16 bits,
// 44100 Hz) and the start of SSND (offset 0, block size 0); the big-endian samples follow it.

#include <array>
#include <cstdint>

namespace tonwick::cddafs {

inline constexpr std::size_t aiffHeaderSize = 54;
// 588 stereo frames of 16 bits in each 2352-byte sector.
inline constexpr std::size_t sectorBytes = 2352;
inline constexpr std::uint32_t framesPerSector = 588;

// The most sectors whose AIFF file sizes still fit the header's 32-bit FORM size.
inline constexpr std::uint64_t maximumAiffSectors = (0xFFFFFFFFull - (aiffHeaderSize - 8)) / sectorBytes;

std::array<unsigned char, aiffHeaderSize> aiffHeader(std::uint32_t frameCount);

} // namespace tonwick::cddafs
