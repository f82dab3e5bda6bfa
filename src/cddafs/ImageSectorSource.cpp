#include "cddafs/ImageSectorSource.h"

#include <string>

namespace tonwick::cddafs {

void ImageSectorSource::readSector(int sector, std::span<unsigned char, sectorBytes> out) {
    // One sector per call: the image driver reports a read that ends early within a multi-sector request as
    // a success, leaving the rest of the buffer untouched.
    if (cdio_read_audio_sectors(image_, out.data(), sector, 1) != DRIVER_OP_SUCCESS)
        throw SectorReadError("cannot read sector " + std::to_string(sector) + " of the image");
}

} // namespace tonwick::cddafs
