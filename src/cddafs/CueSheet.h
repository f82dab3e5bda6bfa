#pragma once
// A cue sheet checked before the image library reads it: one FILE … BINARY naming the image the library
// reads (the sheet's namesake, NAME.bin for NAME.cue, beside it) that exists, tracks numbered
// 1, 2, 3… up to 99 with known modes, INDEX times that only ascend, at most one PREGAP per track before its
// first INDEX, and no line of a kind not listed here (POSTGAP among them). The library's own parser trusts
// its input; anything else is refused with the line and the reason. The library leaves pregaps out of the
// table, so they are kept here.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonwick::cddafs {

class CueSheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CueSheet {
    // The BINARY file's name as the sheet writes it.
    std::string binaryFile;
    // The disc's TITLE (before the first TRACK) when it is valid UTF-8 and not empty.
    std::optional<std::string> utf8Title;
    int trackCount = 0;
    // Silence that the disc holds and the image does not: before the sector at `atSector` of the image
    // (the track's first INDEX), `sectors` long. In the image's order.
    struct Pregap {
        long atSector = 0;
        long sectors = 0;
        bool operator==(const Pregap&) const = default;
    };
    std::vector<Pregap> pregaps;
};

// Reads and checks the sheet at path. Throws CueSheetError saying why it is refused.
CueSheet checkCueSheet(const std::string& path);

// The same for the sheet's text; imageName in folder is the image its FILE must name.
CueSheet checkCueSheetText(const std::string& text, const std::string& folder, const std::string& imageName);

} // namespace tonwick::cddafs
