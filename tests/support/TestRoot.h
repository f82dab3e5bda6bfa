#pragma once
// The private root folders of test processes, /tmp/tonwick-test-XXXXXX: each holds the lock file
// "owner.lock", locked while its process runs. A process that ends without removing its root (a crash, or
// ctest killing it at its time limit) may leave FUSE mounts there, and helpers still serving them; the
// next test process to start clears such roots.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tonwick::test {

// Creates a new root and holds its lock until this process ends.
QString createTestRoot();

// Lazily unmounts every mount below the root, which lets their helpers end, then removes the root with
// everything in it, names that are not UTF-8 included. Returns what could not be removed, if anything.
QString removeTestRoot(const QString& root);

// Removes the roots whose processes have ended.
void removeAbandonedTestRoots();

// The mount points below the folder.
QList<QByteArray> mountsBelow(const QString& folder);

} // namespace tonwick::test
