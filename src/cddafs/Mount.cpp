#include "cddafs/Mount.h"

#include "cddafs/CddaFileSystem.h"
#include "cddafs/Disc.h"
#include "cddafs/TableOfContentsPlist.h"

#include <fuse.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tonwick::cddafs {
namespace {

// Reads of the disc continue after the helper has gone to the background in "/", so a relative image path
// must be made absolute first.
std::string absoluteSource(const std::string& source) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(source.c_str(), nullptr), &std::free);
    if (!resolved)
        throw std::runtime_error("cannot find " + source);
    return resolved.get();
}

// An image's table may promise sectors its file does not hold; a track whose first sector is not there
// gets no file. A drive's table comes from the disc itself, and probing each track there would spin it.
bool firstSectorReadable(SectorSource& sectors, const AudioTrackSpan& span) {
    std::array<unsigned char, sectorBytes> sector{};
    try {
        sectors.readSector(span.firstSector, sector);
        return true;
    } catch (const SectorReadError&) {
        return false;
    }
}

std::unique_ptr<CddaFileSystem> makeFileSystem(const Disc& disc, const std::string& source) {
    const std::vector<DiscSession> sessions = sessionsOf(disc.layout());
    std::unique_ptr<SectorSource> sectors = disc.makeSectorSource();
    std::vector<AudioTrackFile> tracks;
    for (const AudioTrackSpan& span : audioTrackSpans(sessions)) {
        if (std::uint64_t(span.sectorCount) > maximumAiffSectors) {
            std::fprintf(stderr, "tonwick-cddafs: track %d of %s is too long for an AIFF file\n", span.number,
                         source.c_str());
        } else if (!disc.isImage() || firstSectorReadable(*sectors, span)) {
            tracks.emplace_back(span);
        }
    }
    if (tracks.empty())
        throw std::runtime_error(source + " holds no audio tracks");
    return std::make_unique<CddaFileSystem>(tableOfContentsPlist(sessions), std::move(tracks),
                                            std::move(sectors));
}

struct Arguments {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    ~Arguments() { fuse_opt_free_args(&args); }
    void add(const char* argument) {
        if (fuse_opt_add_arg(&args, argument) != 0)
            throw std::bad_alloc();
    }
};

// ro, the subtype that names the type "fuse.cddafs", and the source as file-system name; commas and
// backslashes in the source are escaped so that it cannot add mount options.
std::string mountOptions(const std::string& source) {
    char* options = nullptr;
    if (fuse_opt_add_opt(&options, "ro,subtype=cddafs") != 0 ||
        fuse_opt_add_opt_escaped(&options, ("fsname=" + source).c_str()) != 0)
        throw std::bad_alloc();
    const std::unique_ptr<char, decltype(&std::free)> owner(options, &std::free);
    return options;
}

} // namespace

int serveFileSystem(CddaFileSystem& fileSystem, const std::string& source, const MountRequest& request) {
    Arguments arguments;
    arguments.add("tonwick-cddafs");
    arguments.add("-o");
    arguments.add(mountOptions(source).c_str());
    fuse* session =
        fuse_new(&arguments.args, &CddaFileSystem::operations(), sizeof(fuse_operations), &fileSystem);
    if (!session)
        return 1;
    const std::unique_ptr<fuse, decltype(&fuse_destroy)> owner(session, &fuse_destroy);
    if (fuse_mount(session, request.mountPoint.c_str()) != 0)
        return 1;
    int status = 1;
    if (fuse_daemonize(request.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(session)) == 0) {
        // One thread: the disc reads one sector at a time anyway, and libcdio is not thread-safe.
        status = fuse_loop(session) == 0 ? 0 : 1;
        fuse_remove_signal_handlers(fuse_get_session(session));
    }
    fuse_unmount(session);
    return status;
}

int mountAndServe(const MountRequest& request) {
    installLibcdioLogHandler();
    try {
        const std::string source = absoluteSource(request.source);
        const Disc disc(source);
        const std::unique_ptr<CddaFileSystem> fileSystem = makeFileSystem(disc, source);
        return serveFileSystem(*fileSystem, source, request);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tonwick-cddafs: %s\n", error.what());
        return 1;
    }
}

int printVolumeName(const std::string& source) {
    installLibcdioLogHandler();
    try {
        const Disc disc(absoluteSource(source));
        std::printf("%s\n", disc.albumTitle().value_or("Audio CD").c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tonwick-cddafs: %s\n", error.what());
        return 1;
    }
}

} // namespace tonwick::cddafs
