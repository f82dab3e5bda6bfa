#pragma once
// The audio CDs this application has mounted, and the blocking steps that mount and unmount them: the
// tonwick-cddafs helper mounts a drive at a fresh folder under the discs folder, fusermount3 unmounts it and
// the empty folder is removed. Used from one thread at a time (the disc mounter's worker).

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tonwick {

// A step that failed; the text says which drive or folder and why.
class DiscMountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DiscMounts {
public:
    struct Programs {
        QByteArray helper;
        QByteArray fusermount = "/usr/bin/fusermount3";
    };

    DiscMounts(Programs programs, QByteArray discsFolder);

    const QByteArray& discsFolder() const { return discsFolder_; }

    // Unmounts every audio-CD mount found under the discs folder (left by an earlier run that ended without
    // unmounting) and removes the empty folders there. Returns what could not be cleaned up.
    std::vector<DiscMountError> removeStaleMounts();

    // Mounts the drive unless it is mounted already and returns the new mount point (none for a drive that
    // was mounted). Throws DiscMountError, leaving no folder behind.
    std::optional<QByteArray> mount(const QByteArray& deviceNode);

    // Unmounts the drive's disc when it is one of ours and returns its former mount point. Throws
    // DiscMountError when the mount or its folder stays; the drive counts as unmounted all the same.
    std::optional<QByteArray> unmount(const QByteArray& deviceNode);

    const std::map<QByteArray, QByteArray>& mounted() const { return mounted_; }

private:
    QString volumeName(const QByteArray& deviceNode) const;
    QByteArray createMountFolder(const QString& volumeName) const;
    void unmountFolder(const QByteArray& folder) const;

    Programs programs_;
    QByteArray discsFolder_;
    // Device node to mount point.
    std::map<QByteArray, QByteArray> mounted_;
};

} // namespace tonwick
