#pragma once
// Gives each test process a private home: fresh XDG data, cache and config folders, HOME, TMPDIR and TZ=UTC,
// and fails the run when a test leaves anything behind in TMPDIR.

#include <QString>

namespace tonwick::test {

// Prepares the environment; call before the Qt application object is created.
void prepareEnvironment();

// The private root folder of this test process.
QString testRoot();

// The folder TMPDIR points at.
QString temporaryFolder();

// Folder that holds the build tree (for the bundle under build/Tonwick.app).
QString buildFolder();

// Registers the leftover check and removes the root at exit; runs all tests and returns the exit code.
int runAllTests();

} // namespace tonwick::test
