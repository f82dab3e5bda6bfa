#pragma once
// Sectors of a disc image, read as they are stored: an image holds no read errors to correct.

#include "cddafs/SectorSource.h"

#include <cdio/cdio.h>

namespace tonwick::cddafs {

class ImageSectorSource : public SectorSource {
public:
    // The image stays owned by the caller and must outlive this source.
    explicit ImageSectorSource(CdIo_t* image)
        : image_(image) {}

    void readSector(int sector, std::span<unsigned char, sectorBytes> out) override;
    bool mediaChanged() override { return false; }

private:
    CdIo_t* image_;
};

} // namespace tonwick::cddafs
