/*
 * Turns drive events into mounts. Events change drivesWithDisc_ and queue jobs; the worker alone
 * runs the steps of mounts_ and posts each outcome back to this object's thread, where failures_
 * changes and signals are emitted. The code needs the queue to run jobs in the order they were
 * submitted: the clean-up before the first mount, and the unmount of an old disc before the mount
 * of its successor.
 */
#include "platform/discs/DiscMounter.h"

#include "platform/Bundle.h"
#include "platform/discs/UdevDiscEvents.h"
#include "platform/files/RuntimeFolder.h"

#include <QFile>

#include <cstdio>

namespace tonwick {
namespace {

QPointer<DiscMounter>& theSystemMounter() {
    static QPointer<DiscMounter> mounter;
    return mounter;
}

} // namespace

QByteArray DiscMounter::defaultDiscsFolder() {
    return applicationRuntimeFolder() + "/Discs";
}

DiscMounts::Programs DiscMounter::defaultPrograms() {
    return {QFile::encodeName(Bundle::main().helperPath("tonwick-cddafs"))};
}

std::unique_ptr<DiscMounter> DiscMounter::forSystemDrives() {
    try {
        // The default discs folder is worked out inside this call, so a runtime folder that cannot
        // be made private ends here too, with the message and null.
        auto mounter = std::make_unique<DiscMounter>(std::make_unique<UdevDiscEvents>());
        theSystemMounter() = mounter.get();
        return mounter;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tonwick: audio CDs are not mounted: %s\n", error.what());
        return nullptr;
    }
}

DiscMounter* DiscMounter::systemMounter() {
    return theSystemMounter();
}

DiscMounter::DiscMounter(std::unique_ptr<DiscEventSource> events, DiscMounts::Programs programs,
                         QByteArray discsFolder, QObject* parent)
    : QObject(parent)
    , mounts_(std::move(programs), std::move(discsFolder))
    , worker_(std::make_unique<WorkQueue>("disc-mounter"))
    , events_(std::move(events)) {
    // Submitted before the events start, because the clean-up unmounts every audio CD it finds in
    // the discs folder and would take a fresh mount with it.
    worker_->submit([this] {
        for (const DiscMountError& problem : mounts_.start())
            report({}, problem);
    });
    events_->start([this](const OpticalDrive& drive) { driveChanged(drive); });
}

DiscMounter::~DiscMounter() {
    // The source goes first so that no event can queue another job.
    events_.reset();
    quitting_.request_stop();
    worker_->submit([this] {
        // DiscMounts::unmount forgets the drive before any step that can throw, so a failing
        // unmount is not repeated and the loop ends.
        while (const std::optional<QByteArray> drive = mounts_.someMountedDrive())
            unmount(*drive);
    });
    // Joins the worker; what it posts meanwhile is dropped with this object.
    worker_.reset();
}

QString DiscMounter::mountFailure() const {
    return failures_.isEmpty() ? QString() : failures_.back().reason;
}

void DiscMounter::retryMounts() {
    // Drives already mounted are queued too; mount finds theirs live and returns nothing.
    for (const QByteArray& node : drivesWithDisc_)
        submitMount(node);
}

void DiscMounter::driveChanged(const OpticalDrive& drive) {
    const QByteArray node = drive.deviceNode;
    if (drive.hasAudioDisc) {
        drivesWithDisc_.insert(node);
        // The mount there shows the disc that went.
        if (drive.mediaChanged)
            worker_->submit([this, node] { unmount(node); });
        submitMount(node);
    } else {
        // Removed first, so a failure still on its way from the worker finds no drive and is
        // dropped by noteMountOutcome.
        drivesWithDisc_.remove(node);
        noteMountOutcome(node, std::nullopt);
        worker_->submit([this, node] { unmount(node); });
    }
}

void DiscMounter::submitMount(const QByteArray& deviceNode) {
    worker_->submit([this, deviceNode, stop = quitting_.get_token()] {
        if (!stop.stop_requested())
            mount(deviceNode);
    });
}

void DiscMounter::mount(const QByteArray& deviceNode) {
    try {
        const std::optional<QByteArray> folder = mounts_.mount(deviceNode, quitting_.get_token());
        QMetaObject::invokeMethod(
            this,
            [this, deviceNode, folder] {
                // No folder means the mount was already live: an old failure is cleared, but no
                // signal repeats.
                noteMountOutcome(deviceNode, std::nullopt);
                if (folder)
                    emit discMounted(deviceNode, *folder);
            },
            Qt::QueuedConnection);
    } catch (const DiscMountError& error) {
        report(deviceNode, error);
        const QString reason = QString::fromStdString(error.reason());
        QMetaObject::invokeMethod(
            this, [this, deviceNode, reason] { noteMountOutcome(deviceNode, reason); }, Qt::QueuedConnection);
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
    std::fprintf(stderr, "Tonwick: %s\n", error.what());
    const QString message = QString::fromUtf8(error.what());
    QMetaObject::invokeMethod(
        this, [this, deviceNode, message] { emit stepFailed(deviceNode, message); }, Qt::QueuedConnection);
}

// Drops the drive's old entry before adding the new one, so the latest failure is last and is the
// one shown. With sr0 and sr1 noted, a new failure of sr0 gives sr1, sr0; when sr0 then mounts,
// sr1's reason shows again.
void DiscMounter::noteMountOutcome(const QByteArray& deviceNode, const std::optional<QString>& failure) {
    const QString before = mountFailure();
    failures_.removeIf([&](const Failure& known) { return known.deviceNode == deviceNode; });
    // A drive emptied meanwhile keeps no failure.
    if (failure && drivesWithDisc_.contains(deviceNode))
        failures_.append({deviceNode, *failure});
    if (mountFailure() != before)
        emit mountFailureChanged();
}

} // namespace tonwick
