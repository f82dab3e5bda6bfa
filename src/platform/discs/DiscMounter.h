#pragma once
// Mounts the audio CDs of the computer's drives while the application runs: a drive whose disc has audio
// tracks gets a folder in the discs folder (Tonwick/Discs of the session's runtime folder) named after the
// disc, where the tonwick-cddafs helper shows it; a drive whose disc changed is mounted afresh; when the disc
// goes, or the mounter does, its own mount is unmounted and the folder removed. Mounts left by a mounter
// that has gone are removed first. Every step runs on the mounter's own worker, never on the GUI thread, and
// every program it runs has a time limit; failures are written to standard error, and the last mount
// failure of a drive with a disc is kept for display.

#include "platform/discs/DiscEventSource.h"
#include "platform/discs/DiscMounts.h"
#include "platform/work/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <stop_token>

namespace tonwick {

class DiscMounter : public QObject {
    Q_OBJECT
public:
    // The discs folder of this user's session. Throws std::filesystem::filesystem_error when the session's
    // runtime folder cannot be made private.
    static QByteArray defaultDiscsFolder();
    // The helper of the running bundle and the system's fusermount3.
    static DiscMounts::Programs defaultPrograms();

    // The mounter of the computer's drives as udev reports them, which systemMounter() names while it
    // lives; none, after a message on standard error, when udev cannot be reached.
    static std::unique_ptr<DiscMounter> forSystemDrives();
    // The mounter forSystemDrives made, while it lives. GUI thread only.
    static DiscMounter* systemMounter();

    // Starts at once: the discs folder's lock and stale mounts first, then the drives the source reports.
    explicit DiscMounter(std::unique_ptr<DiscEventSource> events,
                         DiscMounts::Programs programs = defaultPrograms(),
                         QByteArray discsFolder = defaultDiscsFolder(), QObject* parent = nullptr);
    // Stops following the drives, ends a mount under way, drops queued mounts and unmounts every disc of
    // ours, each within the programs' time limit; blocks until then.
    ~DiscMounter() override;

    // The reason the last failed mount of a drive that still holds an unmounted disc gave; empty when
    // there is none. GUI thread only.
    QString mountFailure() const;
    // Tries again each drive with a disc that has no mount of ours. GUI thread only.
    void retryMounts();

signals:
    void discMounted(const QByteArray& deviceNode, const QByteArray& mountPoint);
    void discUnmounted(const QByteArray& deviceNode, const QByteArray& mountPoint);
    void stepFailed(const QByteArray& deviceNode, const QString& message);
    // mountFailure() may have changed.
    void mountFailureChanged();

private:
    struct Failure {
        QByteArray deviceNode;
        QString reason;
    };

    void driveChanged(const OpticalDrive& drive);
    void submitMount(const QByteArray& deviceNode);
    // Runs on the worker.
    void mount(const QByteArray& deviceNode);
    void unmount(const QByteArray& deviceNode);
    void report(const QByteArray& deviceNode, const DiscMountError& error);
    // GUI thread.
    void noteMountOutcome(const QByteArray& deviceNode, const std::optional<QString>& failure);

    // Touched only on the worker.
    DiscMounts mounts_;
    std::stop_source quitting_;
    std::unique_ptr<WorkQueue> worker_;
    std::unique_ptr<DiscEventSource> events_;
    // GUI thread.
    QSet<QByteArray> drivesWithDisc_;
    // Oldest first.
    QList<Failure> failures_;
};

} // namespace tonwick
