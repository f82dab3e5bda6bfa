#pragma once
// A source mounted by the real tonwick-cddafs helper, run in the foreground as this test's child. The
// destructor unmounts, also after a failed assertion: lazily, as an ejected disc goes, so that another
// process looking at the machine's discs at that moment cannot keep it; a dead mount left behind is cleared
// the same way.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tonwick::test {

// The helper as the build places it in the bundle.
QString cddafsHelperPath();

// FUSE mounts need /dev/fuse; a test that mounts skips with this text where it is missing.
bool fuseAvailable();
inline constexpr const char* noFuseMessage = "/dev/fuse is missing, so no FUSE mount can be made here";

// Runs fusermount3 with the arguments and returns its exit code.
int runFusermount(const QStringList& arguments);

class CddaMount {
public:
    // Creates the mount point when missing and waits until the disc's files appear there. Throws
    // std::runtime_error when the helper exits or does not mount in time.
    CddaMount(const QString& source, const QString& mountPoint);
    ~CddaMount();
    CddaMount(const CddaMount&) = delete;
    CddaMount& operator=(const CddaMount&) = delete;

    const QString& mountPoint() const { return mountPoint_; }

    // Unmounts with fusermount3 -u -z and waits for the helper to end; true when the unmount succeeded and
    // the helper exited with status 0. Afterwards nothing of the mount remains, whatever the outcome.
    bool unmount();

    // For a mount that someone else unmounted: waits for the helper to end by itself and tells whether it
    // exited with status 0. The mount point is left alone from then on, since it may hold another mount; a
    // helper that does not end is killed, which unmounts nothing.
    bool helperEndsByItself();

    // Kills the helper as a crash would, leaving a dead mount ("Transport endpoint is not connected") that
    // the destructor, or whoever finds it, clears with fusermount3.
    void killHelper();

private:
    QString mountPoint_;
    std::unique_ptr<QProcess> helper_;
};

} // namespace tonwick::test
