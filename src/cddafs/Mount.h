#pragma once
// Mounting a disc: builds its file system, mounts it read-only with the type "fuse.cddafs" and the source as
// the file-system name, and serves it until it is unmounted or the helper is told to stop.

#include <string>

namespace tonwick::cddafs {

class CddaFileSystem;

struct MountRequest {
    std::string source;
    std::string mountPoint;
    // Stay attached to the terminal instead of going to the background once mounted.
    bool foreground = false;
};

// The helper's exit status: 0 after a clean unmount; 1, with a message on standard error, when the disc
// cannot be opened or mounted.
int mountAndServe(const MountRequest& request);

// Mounts fileSystem at request.mountPoint with source as its file-system name and serves it on this thread
// until it is unmounted; request.source is not read. Returns the exit status.
int serveFileSystem(CddaFileSystem& fileSystem, const std::string& source, const MountRequest& request);

// Prints the disc's volume name: its CD-Text album title, else "Audio CD". Returns the exit status.
int printVolumeName(const std::string& source);

} // namespace tonwick::cddafs
