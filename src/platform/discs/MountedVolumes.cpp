/*
 * Watches the mount table through an open descriptor and turns each change into signals. Every
 * activation reads the whole table again, compares it with the last reading kept here and emits
 * the differences.
 */
#include "platform/discs/MountedVolumes.h"

#include <QPointer>

#include <set>
#include <system_error>
#include <tuple>
#include <utility>

namespace tonwick {
namespace {

using VolumeKey = std::tuple<qint64, QByteArray, QByteArray, QByteArray>;

VolumeKey keyOf(const MountedVolume& volume) {
    return {volume.mountID, volume.mountPoint, volume.fileSystemType, volume.source};
}

std::set<VolumeKey> keysOf(const QList<MountedVolume>& volumes) {
    std::set<VolumeKey> keys;
    for (const MountedVolume& volume : volumes)
        keys.insert(keyOf(volume));
    return keys;
}

} // namespace

MountTableChanges mountTableChanges(const QList<MountedVolume>& previous,
                                    const QList<MountedVolume>& current) {
    const std::set<VolumeKey> previousKeys = keysOf(previous);
    const std::set<VolumeKey> currentKeys = keysOf(current);
    MountTableChanges changes;
    for (const MountedVolume& volume : previous) {
        if (!currentKeys.contains(keyOf(volume)))
            changes.unmounted.append(volume);
    }
    for (const MountedVolume& volume : current) {
        if (!previousKeys.contains(keyOf(volume)))
            changes.mounted.append(volume);
    }
    return changes;
}

MountedVolumes::MountedVolumes(MountTable table, QObject* parent)
    : QObject(parent)
    , table_(std::move(table))
    // The kernel signals a change as an exceptional condition on any open descriptor of the table.
    , descriptor_(openForReading(table_.path())) {
    // The descriptor is already open here, so a mount made between this reading and the notifier's
    // start is still signalled. Reading first and opening afterwards would lose it.
    last_ = table_.volumes();
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_.get(), QSocketNotifier::Exception);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &MountedVolumes::tableChanged);
}

void MountedVolumes::tableChanged() {
    QList<MountedVolume> current;
    try {
        current = table_.volumes();
    } catch (const std::system_error&) {
        // The next change reads again; until then the previous reading stands.
        return;
    }
    // The new reading is stored before any signal goes out: if a receiver runs an event loop and
    // this method is entered again, it compares with the new reading and doesn't report the same
    // entries twice. The loops below use only the local changes, not members, so they can outlive
    // the object.
    const MountTableChanges changes = mountTableChanges(std::exchange(last_, current), current);
    // A receiver may destroy this object; the loops then stop.
    const QPointer<MountedVolumes> alive(this);
    for (const MountedVolume& volume : changes.unmounted) {
        if (alive)
            emit volumeUnmounted(volume);
    }
    for (const MountedVolume& volume : changes.mounted) {
        if (alive)
            emit volumeMounted(volume);
    }
}

} // namespace tonwick
