/*
 * Opens a drive or a cue sheet through libcdio and turns what the library reports into a
 * DiscLayout, an album title and a sector source. The constructor picks the driver by the kind of
 * file, reads the layout and, for an image, adds the sheet's pregaps; when it returns, the disc is
 * open and its layout checked. The sheet is kept afterwards because the title and the image's
 * sector source need it too.
 */
#include "cddafs/Disc.h"

#include "cddafs/ImageSectorSource.h"
#include "cddafs/ParanoiaSectorSource.h"
#include "cddafs/Pregaps.h"

#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tonwick::cddafs {
namespace {

// Block addresses here are LBAs, which include the 150-block lead-in, as DiscLayout expects. A
// failed track or lead-out address throws, since a span computed from an invalid address would be
// meaningless.
DiscLayout readLayout(CdIo_t* cdio, const std::string& source) {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    const lba_t leadout = cdio_get_track_lba(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        leadout == CDIO_INVALID_LBA)
        throw std::runtime_error("cannot read the table of contents of " + source);
    DiscLayout layout;
    layout.leadoutBlock = leadout;
    for (int number = first; number < first + count; ++number) {
        const auto track = static_cast<track_t>(number);
        const lba_t start = cdio_get_track_lba(cdio, track);
        if (start == CDIO_INVALID_LBA)
            throw std::runtime_error("cannot read where track " + std::to_string(number) + " of " + source +
                                     " starts");
        layout.tracks.push_back({number, start, cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO,
                                 cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE});
    }
    // The library gives the session start as an LSN, which does not count the lead-in: LSN 200000
    // becomes block 200150, comparable with the track starts. If the query fails the field stays
    // empty and sessionsOf treats the disc as one session.
    lsn_t lastSession = 0;
    if (cdio_get_last_session(cdio, &lastSession) == DRIVER_OP_SUCCESS)
        layout.lastSessionStartBlock = lastSession + leadInBlocks;
    if (const std::optional<std::string> problem = layoutProblem(layout))
        throw std::runtime_error("the table of contents of " + source + " " + *problem);
    return layout;
}

void logLibcdioError(cdio_log_level_t level, const char* message) {
    // Assertion messages rank above errors in libcdio's levels, so they are printed as well.
    if (level >= CDIO_LOG_ERROR)
        std::fprintf(stderr, "tonwick-cddafs: %s\n", message);
}

} // namespace

// Whatever throws once cdio_ is set, that member's deleter still closes the disc, so no path here
// needs its own cleanup.
Disc::Disc(const std::string& source) {
    const std::string refused = "cannot open " + source + " as a CD drive or a BIN/CUE image";
    struct stat status {};
    // stat follows links, so a link to a drive's device node counts as a block device.
    if (::stat(source.c_str(), &status) != 0)
        throw std::runtime_error(refused);
    if (S_ISBLK(status.st_mode)) {
        // The library does not say why a drive cannot be opened; an account outside the drive's group is
        // the usual reason.
        if (::access(source.c_str(), R_OK) != 0)
            throw std::runtime_error("cannot read " + source + ": " + std::strerror(errno));
        cdio_.reset(cdio_open(source.c_str(), DRIVER_DEVICE));
        if (!cdio_)
            throw std::runtime_error(refused);
        // Clears the change the disc's own insertion left, so that a later one means another disc.
        cdio_get_media_changed(cdio_.get());
    } else if (S_ISREG(status.st_mode)) {
        try {
            // Must precede cdio_open, which hands the same sheet to the library's own parser.
            cueSheet_ = checkCueSheet(source);
        } catch (const CueSheetError& error) {
            throw std::runtime_error(refused + ": " + error.what());
        }
        cdio_.reset(cdio_open(source.c_str(), DRIVER_BINCUE));
        if (!cdio_)
            throw std::runtime_error(refused);
    } else {
        throw std::runtime_error(refused);
    }
    layout_ = readLayout(cdio_.get(), source);
    // The image library leaves a sheet's pregaps out of the table.
    if (cueSheet_)
        layout_ = withPregaps(layout_, cueSheet_->pregaps);
}

std::optional<std::string> Disc::albumTitle() const {
    // The image library reads a cue sheet's text as Latin-1; text that is valid UTF-8 was meant as UTF-8.
    if (cueSheet_ && cueSheet_->utf8Title)
        return cueSheet_->utf8Title;
    const cdtext_t* text = cdio_get_cdtext(cdio_.get());
    // Track 0 stands for the disc as a whole in CD-Text.
    const char* title = text ? cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0) : nullptr;
    if (!title || !*title)
        return std::nullopt;
    // Copied, because the text belongs to the library's disc object.
    return std::string(title);
}

std::unique_ptr<SectorSource> Disc::makeSectorSource() const {
    // isImage is true exactly when cueSheet_ holds a value, so the dereference below is valid.
    // Both sources borrow the disc handle and do not close it.
    if (isImage())
        return std::make_unique<ImageSectorSource>(cdio_.get(), cueSheet_->pregaps);
    return std::make_unique<ParanoiaSectorSource>(cdio_.get());
}

// The handler is process-wide and should be installed before the first Disc is made, or messages
// from opening it go to the library's default handler.
void installLibcdioLogHandler() {
    cdio_log_set_handler(logLibcdioError);
}

} // namespace tonwick::cddafs
