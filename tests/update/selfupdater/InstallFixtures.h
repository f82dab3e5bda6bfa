#pragma once
// Installed copies and prepared updates for the install tests: bundles whose executable records that it was
// started, an update folder laid out as preparation leaves it, and helpers to run and wait for programs.

#include "update/selfupdater/Ed25519.h"
#include "update/selfupdater/QorvelPreparedApp.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonwick::test {

// An identifier of this test process alone, so that no other process's bundle ever matches it.
QString uniqueBundleID();

// A bundle with Info.plist and an executable Contents/MacOS/Tonwick that, when started, records the
// version and its arguments (see relaunchRecord).
QString writeRecordingBundle(const QString& root, const QString& identifier, const QString& version);

// The lines the bundle's executable recorded: its version, then its arguments; none until it has run.
std::optional<QStringList> relaunchRecord(const QString& root);

// Waits, at most a generous while, until the bundle's executable has recorded a start.
std::optional<QStringList> awaitRelaunchRecord(const QString& root);

// The "CFBundleShortVersionString" of the bundle.
std::optional<QString> bundleVersion(const QString& root);

// A recording bundle named bundleName in a new update folder of `temporaryFolder`
// (`temporaryFolder`/qorvel-apps-UUID/unpacked/bundleName), sealed for the default team when `key` is given.
QorvelPreparedApp writePreparedUpdate(const QString& temporaryFolder, const QString& bundleName,
                                      const QString& identifier, const QString& version,
                                      const QorvelSelfUpdater::Ed25519PrivateKey* key);

// The built exchange program of the swap, which an installed copy hands to its swap script.
QByteArray exchangeHelper();

// The id of a process that has ended and been reaped.
qint64 endedProcessID();

// Runs the program to its end, its output going to the test's error output; true when it exited with 0.
bool runProgram(const std::string& program, const std::vector<std::string>& arguments);

// What the operation threw: the message of a self-updater error, "CancellationError", "invalid_argument",
// or "other: " and the message; "nothing" when it returned.
std::string thrownBy(const std::function<void()>& operation);

// The message of the error case, as thrownBy gives it.
std::string messageOf(QorvelSelfUpdaterError::Case errorCase);
std::string messageOf(QorvelManagedInstallError::Case errorCase);

// The entries of the folder, hidden ones included, sorted.
QStringList folderEntries(const QString& folder);

// Removes everything in this test process's temporary folder, which the installs leave their work in.
void emptyTemporaryFolder();

} // namespace tonwick::test
