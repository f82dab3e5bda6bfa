/*
 * Turns a release record into a checked bundle in two stages: prepareManagedApp awaits the
 * download, then hands one Unpacking job to a detached worker for the blocking checks. The stages
 * meet in the update folder, where the download leaves "release.zip" and the job makes "unpacked".
 * Faults of the archive, its listing or its seal end as unsafeArchive, while the other checks
 * throw errors of their own.
 */
#include "update/selfupdater/PrepareManagedApp.h"

#include "platform/archives/ZipArchive.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"
#include "platform/work/DetachedWork.h"
#include "update/selfupdater/ArchiveChecksum.h"
#include "update/selfupdater/ArchiveListing.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/BundleSignature.h"
#include "update/selfupdater/MinimumSystem.h"
#include "update/selfupdater/ReleaseDownload.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SealError.h"
#include "update/selfupdater/SelfUpdaterErrors.h"
#include "update/selfupdater/SymbolicLinks.h"
#include "update/selfupdater/UpdateFolder.h"

namespace tonwick::QorvelSelfUpdater {
namespace {

[[noreturn]] void refuseArchive() {
    throw QorvelManagedInstallError(QorvelManagedInstallError::unsafeArchive);
}

QString teamID() {
    // A string_view promises no terminating zero, so the length is passed along with the data.
    return QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
}

// The one entry of the folder whose extension is exactly "app".
QByteArray onlyBundleIn(const QByteArray& folder) {
    QList<QByteArray> bundles = listFolder(folder);
    bundles.removeIf([](const QByteArray& name) { return !isBundleName(name); });
    // No bundle and two bundles are refused alike, which also makes first() below valid. Entries
    // without the extension are not counted here.
    if (bundles.size() != 1)
        refuseArchive();
    return childPath(folder, bundles.first());
}

struct Unpacking {
    QByteArray folder;
    QString version;
    QString sha256;
    QString bundleID;
    SealTrust trust;
    std::stop_token token;

    // Everything after the download; blocking, so it runs off the GUI thread. Stricter than the one-step
    // install's unpacking on purpose: the application's own path checks the listing, links and seal too.
    QorvelPreparedApp operator()() const {
        const QByteArray archivePath = childPath(folder, "release.zip");
        // The checksum, the listing and the extraction share this one descriptor, so the bytes
        // unpacked come from the very file that was hashed, even if the path is replaced in
        // between.
        const FileDescriptor archive = openForReading(archivePath);
        verifyChecksumOfOpenFile(archive.get(), archivePath, sha256, token);

        const QByteArray unpacked = childPath(folder, "unpacked");
        try {
            // Judged before anything is extracted, so a refused entry name never reaches the disk.
            verifyArchiveListing(listZipArchive(archive.get(), updateArchiveLimits));
            if (!createNewPrivateFolder(unpacked))
                throwFileError("cannot create the folder", unpacked, EEXIST);
            extractZipArchive(archive.get(), unpacked, updateArchiveLimits);
        } catch (const ZipArchiveError&) {
            refuseArchive();
        }
        // Extraction is not given the token; a stop requested while it runs takes effect here.
        throwIfCancelled(token);

        const QByteArray bundle = onlyBundleIn(unpacked);
        // onlyBundleIn went by the name alone, so a plain file called "X.app" gets this far and is
        // refused here.
        const std::optional<FileStatus> status = readEntryStatus(bundle);
        if (!status || !status->isFolder())
            refuseArchive();
        verifySymbolicLinks(bundle);
        try {
            // Settles only that seal and content agree. Whose key made the seal is a separate
            // question, answered by verifySignature below with a different error.
            checkBundleSeal(bundle, std::nullopt);
        } catch (const SealError&) {
            refuseArchive();
        }
        const QUrl bundleURL = fileUrlFromPathBytes(bundle);
        verifySignature(bundleURL, teamID(), bundleID, trust);
        verifyIdentity(bundleURL, version, bundleID);
        verifyMinimumSystem(bundle);
        return {fileUrlFromPathBytes(folder), bundleURL, bundleID, version};
    }
};

} // namespace

// A function of one parameter, because default arguments are no part of a function's type:
// isTrustedReleaseURL with its second parameter could not serve as the redirect callback directly.
bool allowRedirect(const QUrl& target) {
    return isTrustedReleaseURL(target);
}

QCoro::Task<QorvelPreparedApp> prepareManagedApp(ManagedAppRelease release, PreparationSetup setup,
                                                 std::stop_token token) {
    if (!isTrustedReleaseURL(release.downloadURL) || !isWellFormedSHA256(release.sha256))
        throw QorvelManagedInstallError(QorvelManagedInstallError::invalidRelease);
    // Lives in the coroutine frame across both awaits. An exception from either one destroys it
    // before keep() is reached, and that is what removes the folder.
    UpdateFolder folder = UpdateFolder::create();
    co_await downloadRelease(release.downloadURL, childPath(folder.path(), "release.zip"),
                             std::move(setup.session), std::move(setup.progress), token);
    // Filled by position: version, sha256 and bundleID are all QString, so swapping two of them
    // would still compile. The job holds its own values because it runs on another thread.
    Unpacking unpacking{folder.path(),    release.version,        release.sha256,
                        release.bundleID, std::move(setup.trust), token};
    QorvelPreparedApp prepared = co_await runDetached(std::move(unpacking));
    folder.keep();
    co_return prepared;
}

} // namespace tonwick::QorvelSelfUpdater
