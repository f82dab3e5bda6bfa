/*
 * Both directions add up pregap lengths: a layout's addresses grow by the pregaps at or before
 * them, and a disc sector shrinks by those already passed.
 */
#include "cddafs/Pregaps.h"

namespace tonwick::cddafs {

DiscLayout withPregaps(DiscLayout layout, const std::vector<CueSheet::Pregap>& pregaps) {
    long total = 0;
    for (const CueSheet::Pregap& pregap : pregaps)
        total += pregap.sectors;
    for (DiscTrack& track : layout.tracks) {
        const long imageSector = track.startBlock - leadInBlocks;
        long before = 0;
        for (const CueSheet::Pregap& pregap : pregaps)
            if (pregap.atSector <= imageSector)
                before += pregap.sectors;
        track.startBlock += static_cast<int>(before);
    }
    layout.leadoutBlock += static_cast<int>(total);
    return layout;
}

// Needs pregaps in ascending atSector order, as the loop stops early. With 150 sectors at 1000,
// disc sector 1100 is silence and 1150 maps to image sector 1000.
std::optional<int> imageSectorOf(int discSector, const std::vector<CueSheet::Pregap>& pregaps) {
    long shift = 0;
    for (const CueSheet::Pregap& pregap : pregaps) {
        const long start = pregap.atSector + shift;
        if (discSector < start)
            break;
        if (discSector < start + pregap.sectors)
            return std::nullopt;
        shift += pregap.sectors;
    }
    return static_cast<int>(discSector - shift);
}

} // namespace tonwick::cddafs
