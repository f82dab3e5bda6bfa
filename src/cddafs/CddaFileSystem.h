#pragma once
// The read-only file system of one disc: ".TOC.plist" and one AIFF file per audio track at the root,
// served through libfuse's high-level interface on a single thread. Once the drive reports a media change
// the table of contents and the tracks belong to a disc that has gone: from then on every open and read
// fails with EIO, so nothing of another disc is served under this disc's table.

#include "cddafs/AudioTrackFile.h"
#include "cddafs/SectorSource.h"

#include <fuse.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace tonwick::cddafs {

class CddaFileSystem {
public:
    static constexpr const char* tableOfContentsName = ".TOC.plist";

    CddaFileSystem(std::string tableOfContents, std::vector<AudioTrackFile> tracks,
                   std::unique_ptr<SectorSource> source);

    // The callbacks; each finds this object as the FUSE context's private data.
    static const fuse_operations& operations();

private:
    // The index of the root's file with that path, -1 for the root itself, -2 for anything else.
    int indexOf(const char* path) const;
    int getattr(const char* path, struct stat* attributes) const;
    int readdir(const char* path, void* buffer, fuse_fill_dir_t fill) const;
    int open(const char* path, fuse_file_info* info);
    int read(std::uint64_t index, char* buffer, std::size_t size, off_t offset);
    // Asks the source once more unless the disc has gone already.
    bool discGone();

    std::string tableOfContents_;
    std::vector<AudioTrackFile> tracks_;
    std::unique_ptr<SectorSource> source_;
    AiffSectors sectors_;
    std::time_t mountTime_;
    bool discGone_ = false;
};

} // namespace tonwick::cddafs
