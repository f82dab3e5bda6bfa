#pragma once
// Gives each test process a private home: fresh XDG data, cache and config folders, HOME, TMPDIR and TZ=UTC,
// in a root folder that is removed at the end (see TestRoot.h), and fails the run when the tests leave
// anything behind in TMPDIR, a mount in the root or a child process running.

#include <QString>

namespace tonwick::test {

// Clears the roots of test processes that ended without removing theirs, then prepares the environment;
// call before the Qt application object is created.
void prepareEnvironment();

// The private root folder of this test process.
QString testRoot();

// The folder TMPDIR points at.
QString temporaryFolder();

// Folder that holds the build tree (for the bundle under build/Tonwick.app).
QString buildFolder();

// Registers the leftover check and removes the root at exit; runs all tests and returns the exit code, a
// failure when the root cannot be removed.
int runAllTests();

} // namespace tonwick::test
