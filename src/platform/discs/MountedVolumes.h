#pragma once
// Mount and unmount notifications. The kernel marks the mount table changed on every mount and unmount;
// each time, the table is read again and compared with the previous reading. Lives on a thread with an event
// loop (the GUI thread).

#include "platform/discs/MountTable.h"
#include "platform/files/LocalFile.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tonwick {

struct MountTableChanges {
    // In the order of the previous reading.
    QList<MountedVolume> unmounted;
    // In the order of the current reading.
    QList<MountedVolume> mounted;
};

// The entries that left the table and those that joined it between two readings. Entries are told apart by
// all their values, not the mount id alone: the kernel hands a freed id to the next mount at once, so one
// id may stand for an unmounted volume in one reading and a new one in the next.
MountTableChanges mountTableChanges(const QList<MountedVolume>& previous,
                                    const QList<MountedVolume>& current);

class MountedVolumes : public QObject {
    Q_OBJECT
public:
    // Reads the table once as the starting point. std::filesystem::filesystem_error when it cannot be opened
    // or read.
    explicit MountedVolumes(MountTable table = MountTable(), QObject* parent = nullptr);

signals:
    // One signal per entry that left or joined the table, the unmounts of a change before its mounts.
    void volumeUnmounted(const tonwick::MountedVolume& volume);
    void volumeMounted(const tonwick::MountedVolume& volume);

private:
    void tableChanged();

    MountTable table_;
    FileDescriptor descriptor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<MountedVolume> last_;
};

} // namespace tonwick
