#pragma once
// A cue sheet's PREGAPs: silence the pressed disc holds before a track that the image leaves out. The disc's
// addresses count it, the image's sectors do not; these map one onto the other.

#include "cddafs/CueSheet.h"
#include "cddafs/DiscLayout.h"

#include <optional>
#include <vector>

namespace tonwick::cddafs {

// The layout the image library read from the sheet, with each track and the lead-out moved by the silence
// before them.
DiscLayout withPregaps(DiscLayout layout, const std::vector<CueSheet::Pregap>& pregaps);

// The image sector that holds the disc sector (both counted from the end of the lead-in); none inside a
// pregap, which is silence.
std::optional<int> imageSectorOf(int discSector, const std::vector<CueSheet::Pregap>& pregaps);

} // namespace tonwick::cddafs
