#pragma once
// Mount and unmount notifications. The kernel marks the mount table changed on every mount and unmount;
// each time, the table is read again and compared with the previous reading, entry by mount id. Lives on a
// thread with an event loop (the GUI thread).

#include "platform/LocalFile.h"
#include "platform/MountTable.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tonwick {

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
