/*
 * Installs a prepared bundle by copying it beside the destination, checking the copy and moving it
 * into place. The checks run on the staged copy, not on the source, so a change to the source
 * after copying has no effect on what is installed. The lock is declared before the staging folder
 * and so is released only after that folder has been removed.
 */
#include "update/selfupdater/ManagedInstall.h"

#include "platform/files/FileLock.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TreeCopy.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/BundleSignature.h"
#include "update/selfupdater/InstallLocation.h"
#include "update/selfupdater/ManagedSwap.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SealError.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QUuid>

#include <cerrno>
#include <filesystem>

namespace tonwick::QorvelSelfUpdater {
namespace {

FileLock lockInstallsOf(const QString& bundleID, const QByteArray& folder) {
    // An identifier with "/" would put the lock elsewhere than beside the destination.
    const QByteArray name = ".qorvel-" + bundleID.toUtf8() + ".lock";
    if (bundleID.isEmpty() || name.contains('/') || name.contains('\0'))
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::readOnlyLocation);
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLock(childPath(folder, name));
    } catch (const std::filesystem::filesystem_error&) {
        // A lock file that cannot be opened is reported like an unusable location; an empty
        // result, handled below, means another holder.
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::readOnlyLocation);
    }
    if (!lock)
        throw QorvelManagedInstallError(QorvelManagedInstallError::busy);
    return std::move(*lock);
}

// A new staging folder beside the destination, removed quietly with the object.
class StagingFolder {
public:
    explicit StagingFolder(const QByteArray& folder)
        : path_(childPath(folder,
                          ".qorvel-stage-" +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1())) {
        // Throwing from the constructor means the destructor never runs, so a folder that already
        // had this name is not deleted.
        if (!createNewPrivateFolder(path_))
            throwFileError("cannot create the staging folder", path_, EEXIST);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder() {
        try {
            removeFolderTree(path_);
        } catch (const std::exception&) {
            // Leaving it must not hide the outcome of the install.
        }
    }

    const QByteArray& path() const { return path_; }

private:
    QByteArray path_;
};

} // namespace

void installManagedApp(const QorvelPreparedApp& update, const QUrl& destinationURL,
                       const std::optional<QString>& expectedInstalledVersion, const SealTrust& trust) {
    const QByteArray destination = localPathBytes(destinationURL);
    checkManagedDestination(destination);
    const QByteArray folder = parentPath(destination);
    const FileLock lock = lockInstallsOf(update.bundleID, folder);
    preflightInstall(update, expectedInstalledVersion, destination);

    const StagingFolder stage(folder);
    // The copy keeps the destination's name: for /Apps/X.app it is
    // /Apps/.qorvel-stage-<UUID>/X.app.
    const QByteArray staged = childPath(stage.path(), lastComponent(destination));
    copyTree(localPathBytes(update.app), staged);
    try {
        // With no requirement this tests integrity alone, so a damaged copy is reported as
        // unsafeArchive; verifySignature below would turn the same failure into badSignature.
        checkBundleSeal(staged, std::nullopt);
    } catch (const SealError&) {
        throw QorvelManagedInstallError(QorvelManagedInstallError::unsafeArchive);
    }
    const QUrl stagedURL = fileUrlFromPathBytes(staged);
    verifySignature(stagedURL,
                    QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size())),
                    update.bundleID, trust);
    verifyIdentity(stagedURL, update.version, update.bundleID);

    // Copying and checking take time, in which the application may have started or the destination
    // changed; the lock holds back only installs that take it too.
    preflightInstall(update, expectedInstalledVersion, destination);
    swapWithBackup(staged, destination, expectedInstalledVersion.has_value());
}

} // namespace tonwick::QorvelSelfUpdater
