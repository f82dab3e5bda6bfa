#pragma once
// Sectors of a disc in a drive, read with error correction: overlapping reads are verified against each
// other and a bad sector is retried a bounded number of times, after which it is a read error, so a
// scratched disc ends with an error instead of hanging or handing out guessed samples.

#include "cddafs/SectorSource.h"

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

namespace tonwick::cddafs {

class ParanoiaSectorSource : public SectorSource {
public:
    // Retries of one sector before it counts as unreadable.
    static constexpr int retryBudget = 20;

    // The disc stays owned by the caller and must outlive this source. Throws std::runtime_error when the
    // disc cannot be opened for audio reads.
    explicit ParanoiaSectorSource(CdIo_t* disc);
    ~ParanoiaSectorSource() override;
    ParanoiaSectorSource(const ParanoiaSectorSource&) = delete;
    ParanoiaSectorSource& operator=(const ParanoiaSectorSource&) = delete;

    void readSector(int sector, std::span<unsigned char, sectorBytes> out) override;
    bool mediaChanged() override;

private:
    CdIo_t* disc_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    // The sector the next read returns without a seek; seeking drops the verification cache.
    int nextSector_ = -1;
};

} // namespace tonwick::cddafs
