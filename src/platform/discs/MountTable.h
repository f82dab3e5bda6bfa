#pragma once
// The mount table as the kernel lists it in mountinfo format: one entry per mounted file system, with its
// mount point and source as raw bytes and its file-system type ("fuse.cddafs" for a mounted audio CD).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

namespace tonwick {

struct MountedVolume {
    // Unique among the mounts that exist at one time; a remount at the same place gets a new one.
    qint64 mountID = 0;
    QByteArray mountPoint;
    QByteArray fileSystemType;
    QByteArray source;

    bool operator==(const MountedVolume&) const = default;
};

// The type under which the audio-CD file system's volumes are mounted.
inline constexpr QByteArrayView audioCDFileSystemType = "fuse.cddafs";

inline bool isAudioCDVolume(const MountedVolume& volume) {
    return volume.fileSystemType == audioCDFileSystemType;
}

// The entries of a mountinfo text in its order, the kernel's octal escapes undone; lines that don't have
// the format's fields are left out.
QList<MountedVolume> parseMountInfo(QByteArrayView text);

// A mount table read from a mountinfo file: the process's own one by default, a fixture file in tests.
class MountTable {
public:
    explicit MountTable(QByteArray mountInfoPath = "/proc/self/mountinfo")
        : path_(std::move(mountInfoPath)) {}

    const QByteArray& path() const { return path_; }

    // Reads the file afresh on each call; std::filesystem::filesystem_error when it cannot be read.
    QList<MountedVolume> volumes() const;

private:
    QByteArray path_;
};

} // namespace tonwick
