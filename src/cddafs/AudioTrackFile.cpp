/*
 * Presents one track as a continuous byte stream: a header built once at construction, then sector
 * data fetched through the caller's AiffSectors as a read reaches it. The object stores no audio,
 * so its name, size and header follow from the span alone.
 */
#include "cddafs/AudioTrackFile.h"

#include <algorithm>
#include <cstring>

namespace tonwick::cddafs {

AudioTrackFile::AudioTrackFile(const AudioTrackSpan& span)
    : span_(span)
    , header_(aiffHeader(static_cast<std::uint32_t>(span.sectorCount) * framesPerSector)) {}

std::string AudioTrackFile::name() const {
    return std::to_string(span_.number) + " Audio Track.aiff";
}

std::size_t AudioTrackFile::read(AiffSectors& sectors, std::uint64_t offset, std::span<char> out) const {
    if (offset >= size())
        return 0;
    // The early return above guarantees offset < size(), so this unsigned subtraction cannot wrap.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size() - offset));
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t position = offset + done;
        const unsigned char* from;
        std::size_t available;
        if (position < aiffHeaderSize) {
            from = header_.data() + position;
            available = aiffHeaderSize - position;
        } else {
            const std::uint64_t sampleOffset = position - aiffHeaderSize;
            // With 2352-byte sectors, sample offset 5000 falls in the track's sector 2, at byte
            // 296 (5000 - 2 * 2352).
            const auto within = static_cast<std::size_t>(sampleOffset % sectorBytes);
            const int sector = span_.firstSector + static_cast<int>(sampleOffset / sectorBytes);
            from = sectors.sector(sector).data() + within;
            available = sectorBytes - within;
        }
        // Stops at the end of the header or sector, so the next pass picks its source afresh.
        const std::size_t length = std::min(available, count - done);
        std::memcpy(out.data() + done, from, length);
        done += length;
    }
    return done;
}

} // namespace tonwick::cddafs
