#pragma once
// An audio CD in a drive or a BIN/CUE image, opened through libcdio: its table of contents, its CD-Text
// album title and the source of its audio sectors.

#include "cddafs/CueSheet.h"
#include "cddafs/DiscLayout.h"
#include "cddafs/SectorSource.h"

#include <cdio/cdio.h>

#include <memory>
#include <optional>
#include <string>

namespace tonwick::cddafs {

class Disc {
public:
    // Opens a drive (/dev/sr0) or a cue sheet and reads its table of contents. Throws std::runtime_error
    // naming the source when it is neither, when a cue sheet fails its check, or when the table of
    // contents cannot be read or its track starts do not ascend.
    explicit Disc(const std::string& source);

    const DiscLayout& layout() const { return layout_; }
    bool isImage() const { return cueSheet_.has_value(); }
    // The open disc, for the sector sources that read it.
    CdIo_t* cdio() const { return cdio_.get(); }

    // The album title of the disc's CD-Text, when it has one that is not empty.
    std::optional<std::string> albumTitle() const;

    // Error-corrected reads for a drive, plain reads for an image; valid while this disc lives.
    std::unique_ptr<SectorSource> makeSectorSource() const;

private:
    struct Close {
        void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
    };
    std::unique_ptr<CdIo_t, Close> cdio_;
    // Present for an image.
    std::optional<CueSheet> cueSheet_;
    DiscLayout layout_;
};

// libcdio prints its warnings to standard error; keep only its errors, marked as the helper's.
void installLibcdioLogHandler();

} // namespace tonwick::cddafs
