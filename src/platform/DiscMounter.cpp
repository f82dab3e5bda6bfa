/*
 * Turns drive events into mount and unmount jobs on a worker queue and reports their results as Qt
 * signals. Jobs use mounts_ without a lock, because only the worker touches it, and post their
 * outcome to this object's thread with a queued call. Destruction stops the events, queues the
 * last unmounts and then joins the worker, in that order.
 */
#include "platform/DiscMounter.h"

#include "platform/Bundle.h"
#include "platform/UdevDiscEvents.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace tonwick {

QByteArray DiscMounter::defaultDiscsFolder() {
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) +
           "/Tonwick/Discs";
}

DiscMounts::Programs DiscMounter::defaultPrograms() {
    return {QFile::encodeName(Bundle::main().helperPath("tonwick-cddafs"))};
}

std::unique_ptr<DiscMounter> DiscMounter::forSystemDrives() {
    try {
        // The constructor also starts the source, so a failure to make it or to start it ends in
        // the catch below, and callers must expect null.
        return std::make_unique<DiscMounter>(std::make_unique<UdevDiscEvents>());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tonwick: audio CDs are not mounted: %s\n", error.what());
        return nullptr;
    }
}

DiscMounter::DiscMounter(std::unique_ptr<DiscEventSource> events, DiscMounts::Programs programs,
                         QByteArray discsFolder, QObject* parent)
    : QObject(parent)
    , mounts_(std::move(programs), std::move(discsFolder))
    , worker_(std::make_unique<WorkQueue>("disc-mounter"))
    , events_(std::move(events)) {
    // Queued before the source starts: a clean-up running after a mount would take the fresh mount
    // for a stale one, since both lie under the discs folder.
    worker_->submit([this] {
        for (const DiscMountError& problem : mounts_.removeStaleMounts())
            report({}, problem);
    });
    events_->start([this](const OpticalDrive& drive) { driveChanged(drive); });
}

DiscMounter::~DiscMounter() {
    // The source goes first, so that no drive event can queue a mount behind the final unmounts.
    events_.reset();
    worker_->submit([this] {
        // Ends even when an unmount fails, because DiscMounts::unmount() erases the entry before
        // it runs fusermount.
        while (!mounts_.mounted().empty()) {
            // A copy: unmounting erases the entry the key lives in.
            const QByteArray deviceNode = mounts_.mounted().begin()->first;
            unmount(deviceNode);
        }
    });
    // Joins the worker; what it posts meanwhile is dropped with this object.
    worker_.reset();
}

void DiscMounter::driveChanged(const OpticalDrive& drive) {
    const QByteArray node = drive.deviceNode;
    if (drive.hasAudioDisc)
        worker_->submit([this, node] { mount(node); });
    else
        worker_->submit([this, node] { unmount(node); });
}

void DiscMounter::mount(const QByteArray& deviceNode) {
    try {
        // No folder means that the drive was mounted already, so a repeated event for one disc
        // emits no second signal.
        if (const std::optional<QByteArray> folder = mounts_.mount(deviceNode))
            QMetaObject::invokeMethod(
                this, [this, deviceNode, folder = *folder] { emit discMounted(deviceNode, folder); },
                Qt::QueuedConnection);
    } catch (const DiscMountError& error) {
        report(deviceNode, error);
    }
}

void DiscMounter::unmount(const QByteArray& deviceNode) {
    try {
        if (const std::optional<QByteArray> folder = mounts_.unmount(deviceNode))
            QMetaObject::invokeMethod(
                this, [this, deviceNode, folder = *folder] { emit discUnmounted(deviceNode, folder); },
                Qt::QueuedConnection);
    } catch (const DiscMountError& error) {
        report(deviceNode, error);
    }
}

void DiscMounter::report(const QByteArray& deviceNode, const DiscMountError& error) {
    // Written at once on the worker, so the message appears even when the posted signal is dropped
    // during destruction.
    std::fprintf(stderr, "Tonwick: %s\n", error.what());
    const QString message = QString::fromUtf8(error.what());
    QMetaObject::invokeMethod(
        this, [this, deviceNode, message] { emit stepFailed(deviceNode, message); }, Qt::QueuedConnection);
}

} // namespace tonwick
