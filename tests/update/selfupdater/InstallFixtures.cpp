/*
 * Provides the bundles, folders and processes that installer tests work on, and turns thrown
 * errors into text they can compare. The application in these bundles is a shell script that
 * records its version and arguments when it is started; relaunchRecord() reads that record and
 * awaitRelaunchRecord() waits for it, which shows a test that a relaunch happened and how.
 * writePreparedUpdate() puts such a bundle into a folder of its own and seals it when given a key.
 */
#include "InstallFixtures.h"

#include "BundleFixtures.h"
#include "platform/Bundle.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"
#include "platform/work/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tonwick::test {

QString uniqueBundleID() {
    // Being static, the identifier is made once and stays the same for the whole process, while
    // the random part tells separate test runs apart.
    static const QString identifier =
        "org.larkmoor.tonwick.test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    return identifier;
}

QString writeRecordingBundle(const QString& root, const QString& identifier, const QString& version) {
    writeBundle(root, {.identifier = identifier, .version = version});
    // Written under another name first, so that a reader never sees half a record.
    writeBundleFile(root, "Contents/MacOS/Tonwick",
                    "#!/bin/sh\nprintf '%s\\n' '" + version.toUtf8() +
                        "' \"$@\" > \"$0.part\" && /bin/mv -- \"$0.part\" \"$0.relaunched\"\n",
                    true);
    return root;
}

// Gives the version first and then the arguments, or nothing while the script has not finished its
// record.
std::optional<QStringList> relaunchRecord(const QString& root) {
    QFile record(root + "/Contents/MacOS/Tonwick.relaunched");
    if (!record.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(record.readAll()).split('\n');
    // The newline at the end yields one empty piece, which is dropped. Only one is, so an empty
    // last argument is kept.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QStringList> awaitRelaunchRecord(const QString& root) {
    // qWaitFor() keeps the event loop running while it waits, here for at most 30 seconds.
    if (!QTest::qWaitFor([&] { return relaunchRecord(root).has_value(); }, 30000))
        return std::nullopt;
    return relaunchRecord(root);
}

std::optional<QString> bundleVersion(const QString& root) {
    return Bundle(root).infoString("CFBundleShortVersionString");
}

QorvelPreparedApp writePreparedUpdate(const QString& temporaryFolder, const QString& bundleName,
                                      const QString& identifier, const QString& version,
                                      const QorvelSelfUpdater::Ed25519PrivateKey* key) {
    // A new UUID lets several prepared updates share one temporary folder.
    const QString directory =
        temporaryFolder + "/qorvel-apps-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString app = directory + "/unpacked/" + bundleName;
    writeRecordingBundle(app, identifier, version);
    // Sealing comes last, because a file written afterwards would break the seal. A null key
    // leaves the bundle unsealed.
    if (key)
        QorvelSelfUpdater::sealBundle(QFile::encodeName(app), *key,
                                      QString::fromUtf8(QorvelSelfUpdater::defaultTeamID.data(),
                                                        QorvelSelfUpdater::defaultTeamID.size()));
    return {fileUrlFromPathBytes(QFile::encodeName(directory)), fileUrlFromPathBytes(QFile::encodeName(app)),
            identifier, version};
}

QByteArray exchangeHelper() {
    return TONWICK_EXCHANGE_HELPER;
}

// The process has ended and been reaped before its number is returned, so the number no longer
// belongs to it, not even as a zombie.
qint64 endedProcessID() {
    ChildProcess ended = ChildProcess::spawn("/bin/true", {}, STDERR_FILENO, STDERR_FILENO);
    ended.reap();
    return ended.processID();
}

bool runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    ChildProcess child = ChildProcess::spawn(program, arguments, STDERR_FILENO, STDERR_FILENO);
    const bool succeeded = child.waitUntilExited();
    // Reaped after a failure as well, so no zombie is left behind.
    child.reap();
    return succeeded;
}

// Handlers are tried in order, so the general one stands last. Its prefix keeps an unexpected
// error from being taken for one of the expected messages.
std::string thrownBy(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const QorvelSelfUpdaterError& error) {
        return error.what();
    } catch (const QorvelManagedInstallError& error) {
        return error.what();
    } catch (const CancellationError&) {
        return "CancellationError";
    } catch (const std::invalid_argument&) {
        return "invalid_argument";
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "nothing";
}

// Builds the error only for its text, so a test can compare it with thrownBy() without repeating
// the wording.
std::string messageOf(QorvelSelfUpdaterError::Case errorCase) {
    return QorvelSelfUpdaterError(errorCase).what();
}

std::string messageOf(QorvelManagedInstallError::Case errorCase) {
    return QorvelManagedInstallError(errorCase).what();
}

QStringList folderEntries(const QString& folder) {
    // Hidden and System bring in dot files, broken links and special files, so leftovers of those
    // kinds show up too.
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.sort();
    return entries;
}

// Empties the folder but keeps the folder itself; remove_all() deletes a symbolic link without
// following it.
void emptyTemporaryFolder() {
    for (const QString& entry : folderEntries(temporaryFolder()))
        std::filesystem::remove_all(QFile::encodeName(temporaryFolder() + "/" + entry).toStdString());
}

} // namespace tonwick::test
