#pragma once
// The audio CDs this application has mounted, and the blocking steps that mount and unmount them: the
// tonwick-cddafs helper mounts a drive at a fresh folder under the discs folder, fusermount3 unmounts it and
// the empty folder is removed. A mount is known by its mount id and source as well as its folder, so only a
// mount made here is ever unmounted here. While this object holds the discs folder's lock, no other mounter
// of that folder runs, and the audio-CD mounts found there are left over from one that has gone. Every
// program gets a time limit and is ended after it. Used from one thread at a time (the disc mounter's
// worker).

#include "platform/discs/MountTable.h"
#include "platform/files/FileLock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace tonwick {

// A step that failed; the text says which drive or folder and why, and the reason alone is kept for a
// one-line display.
class DiscMountError : public std::runtime_error {
public:
    DiscMountError(const std::string& message, std::string reason)
        : std::runtime_error(message)
        , reason_(std::move(reason)) {}
    explicit DiscMountError(const std::string& message)
        : DiscMountError(message, message) {}

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

class DiscMounts {
public:
    struct Programs {
        QByteArray helper;
        QByteArray fusermount = "/usr/bin/fusermount3";
        // The longest wait for one run of either program.
        std::chrono::milliseconds timeLimit{5000};
    };

    DiscMounts(Programs programs, QByteArray discsFolder, MountTable table = MountTable());

    const QByteArray& discsFolder() const { return discsFolder_; }

    // Takes the discs folder's lock; when that succeeds, unmounts every audio-CD mount found under the
    // folder (left by a mounter that has gone) and removes the empty folders there. Another mounter holding
    // the lock leaves the folder alone. Returns what could not be cleaned up.
    std::vector<DiscMountError> start();

    // Mounts the drive unless a mount of ours for it is still there and returns the new mount point (none
    // for a drive that was mounted). A stop ends the helper at once. Throws DiscMountError, leaving no folder
    // or mount behind.
    std::optional<QByteArray> mount(const QByteArray& deviceNode, std::stop_token stop = {});

    // Unmounts the drive's disc when it is one of ours and returns its former mount point; a mount that
    // has gone, or another one at that folder, is left as it is. Throws DiscMountError when our mount or its
    // folder stays; the drive counts as unmounted all the same.
    std::optional<QByteArray> unmount(const QByteArray& deviceNode);

    // One of the drives mounted here, none when there is none.
    std::optional<QByteArray> someMountedDrive() const {
        return mounted_.empty() ? std::nullopt : std::optional(mounted_.begin()->first);
    }

private:
    struct OwnMount {
        QByteArray folder;
        qint64 mountID = 0;
        QByteArray source;
    };

    QString volumeName(const QByteArray& deviceNode, std::stop_token stop) const;
    QByteArray createMountFolder(const QString& volumeName) const;
    // The audio-CD mount on top at the folder, as the table lists it now.
    std::optional<MountedVolume> topMountAt(const QByteArray& folder) const;
    bool isLive(const OwnMount& mount) const;
    void unmountFolder(const QByteArray& folder) const;
    // A folder made for a mount that failed: a mount the helper made there after all goes, then the folder.
    void clearFailedMount(const QByteArray& folder) const;

    Programs programs_;
    QByteArray discsFolder_;
    MountTable table_;
    std::optional<FileLock> lock_;
    // Device node to mount.
    std::map<QByteArray, OwnMount> mounted_;
};

} // namespace tonwick
