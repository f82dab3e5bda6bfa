#include "platform/MountedVolumes.h"

#include <QPointer>
#include <QSet>

#include <system_error>
#include <utility>

namespace tonwick {
namespace {

QSet<qint64> mountIDs(const QList<MountedVolume>& volumes) {
    QSet<qint64> ids;
    for (const MountedVolume& volume : volumes)
        ids.insert(volume.mountID);
    return ids;
}

} // namespace

MountedVolumes::MountedVolumes(MountTable table, QObject* parent)
    : QObject(parent)
    , table_(std::move(table))
    // The kernel signals a change as an exceptional condition on any open descriptor of the table.
    , descriptor_(openForReading(table_.path())) {
    // Read only after the descriptor is open, so that a mount made in between still raises a
    // notice.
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
    const QList<MountedVolume> previous = std::exchange(last_, current);
    const QSet<qint64> previousIDs = mountIDs(previous);
    const QSet<qint64> currentIDs = mountIDs(current);
    // A receiver may destroy this object; the loops then stop.
    const QPointer<MountedVolumes> alive(this);
    for (const MountedVolume& volume : previous) {
        if (alive && !currentIDs.contains(volume.mountID))
            emit volumeUnmounted(volume);
    }
    for (const MountedVolume& volume : current) {
        if (alive && !previousIDs.contains(volume.mountID))
            emit volumeMounted(volume);
    }
}

} // namespace tonwick
