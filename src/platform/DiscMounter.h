#pragma once
// Mounts the audio CDs of the computer's drives while the application runs: a drive whose disc has audio
// tracks gets a folder under $XDG_RUNTIME_DIR/Tonwick/Discs named after the disc, where the tonwick-cddafs
// helper shows it; when the disc goes, or the mounter does, it is unmounted and the folder removed. Mounts
// left by an earlier run are removed first. Every step runs on the mounter's own worker, never on the GUI
// thread; failures are written to standard error and leave the drive alone.

#include "platform/DiscEventSource.h"
#include "platform/DiscMounts.h"
#include "platform/WorkQueue.h"

#include <QObject>

#include <memory>

namespace tonwick {

class DiscMounter : public QObject {
    Q_OBJECT
public:
    // The discs folder of this user's session.
    static QByteArray defaultDiscsFolder();
    // The helper of the running bundle and the system's fusermount3.
    static DiscMounts::Programs defaultPrograms();

    // The mounter of the computer's drives as udev reports them; none, after a message on standard error,
    // when udev cannot be reached.
    static std::unique_ptr<DiscMounter> forSystemDrives();

    // Starts at once: stale mounts first, then the drives the source reports.
    explicit DiscMounter(std::unique_ptr<DiscEventSource> events,
                         DiscMounts::Programs programs = defaultPrograms(),
                         QByteArray discsFolder = defaultDiscsFolder(), QObject* parent = nullptr);
    // Stops following the drives, lets queued steps finish and unmounts every disc of ours; blocks until
    // then.
    ~DiscMounter() override;

signals:
    void discMounted(const QByteArray& deviceNode, const QByteArray& mountPoint);
    void discUnmounted(const QByteArray& deviceNode, const QByteArray& mountPoint);
    void stepFailed(const QByteArray& deviceNode, const QString& message);

private:
    void driveChanged(const OpticalDrive& drive);
    // Runs on the worker.
    void mount(const QByteArray& deviceNode);
    void unmount(const QByteArray& deviceNode);
    void report(const QByteArray& deviceNode, const DiscMountError& error);

    // Touched only on the worker.
    DiscMounts mounts_;
    std::unique_ptr<WorkQueue> worker_;
    std::unique_ptr<DiscEventSource> events_;
};

} // namespace tonwick
