#include "cddafs/ParanoiaSectorSource.h"

#include <endian.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tonwick::cddafs {
namespace {

// The read callback takes no context; reads happen on one thread at a time, so a thread-local flag tells
// the current read whether paranoia gave a sector up.
thread_local bool sectorSkipped = false;

void noteReadEvent(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_SKIP)
        sectorSkipped = true;
}

} // namespace

ParanoiaSectorSource::ParanoiaSectorSource(CdIo_t* disc)
    : disc_(disc) {
    drive_ = cdio_cddap_identify_cdio(disc, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive_)
        throw std::runtime_error("the drive holds no audio CD");
    if (cdio_cddap_open(drive_) != 0) {
        cdio_cddap_close_no_free_cdio(drive_);
        throw std::runtime_error("cannot open the drive for audio reads");
    }
    paranoia_ = cdio_paranoia_init(drive_);
    if (!paranoia_) {
        cdio_cddap_close_no_free_cdio(drive_);
        throw std::runtime_error("cannot start error-corrected reads");
    }
    cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
}

ParanoiaSectorSource::~ParanoiaSectorSource() {
    cdio_paranoia_free(paranoia_);
    cdio_cddap_close_no_free_cdio(drive_);
}

bool ParanoiaSectorSource::mediaChanged() {
    // CDROM_MEDIA_CHANGED: 1 after a change, 0 without one, an error when the drive has gone.
    return cdio_get_media_changed(disc_) != 0;
}

void ParanoiaSectorSource::readSector(int sector, std::span<unsigned char, sectorBytes> out) {
    if (sector != nextSector_)
        cdio_paranoia_seek(paranoia_, sector, SEEK_SET);
    nextSector_ = -1;
    sectorSkipped = false;
    const std::int16_t* samples = cdio_paranoia_read_limited(paranoia_, noteReadEvent, retryBudget);
    if (!samples || sectorSkipped)
        throw SectorReadError("cannot read sector " + std::to_string(sector) + " of the disc");
    nextSector_ = sector + 1;
    // Paranoia hands out samples in host byte order.
    for (std::size_t index = 0; index < sectorBytes / 2; ++index) {
        const std::uint16_t littleEndian = htole16(static_cast<std::uint16_t>(samples[index]));
        std::memcpy(out.data() + 2 * index, &littleEndian, 2);
    }
}

} // namespace tonwick::cddafs
