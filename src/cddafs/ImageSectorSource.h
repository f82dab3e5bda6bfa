#pragma once
// Sectors of a disc image, read as they are stored (an image holds no read errors to correct), with the
// silence of the sheet's pregaps where the disc has it.

#include "cddafs/CueSheet.h"
#include "cddafs/SectorSource.h"

#include <cdio/cdio.h>

#include <vector>

namespace tonwick::cddafs {

class ImageSectorSource : public SectorSource {
public:
    // The image stays owned by the caller and must outlive this source.
    ImageSectorSource(CdIo_t* image, std::vector<CueSheet::Pregap> pregaps)
        : image_(image)
        , pregaps_(std::move(pregaps)) {}

    void readSector(int sector, std::span<unsigned char, sectorBytes> out) override;
    bool mediaChanged() override { return false; }

private:
    CdIo_t* image_;
    std::vector<CueSheet::Pregap> pregaps_;
};

} // namespace tonwick::cddafs
