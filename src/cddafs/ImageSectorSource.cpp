#include "cddafs/ImageSectorSource.h"

#include "cddafs/Pregaps.h"

#include <algorithm>
#include <string>

namespace tonwick::cddafs {

void ImageSectorSource::readSector(int sector, std::span<unsigned char, sectorBytes> out) {
    const std::optional<int> imageSector = imageSectorOf(sector, pregaps_);
    if (!imageSector) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    // One sector per call: the image driver reports a read that ends early within a multi-sector request as
    // a success, leaving the rest of the buffer untouched.
    if (cdio_read_audio_sectors(image_, out.data(), *imageSector, 1) != DRIVER_OP_SUCCESS)
        throw SectorReadError("cannot read sector " + std::to_string(sector) + " of the image");
}

} // namespace tonwick::cddafs
