#include "update/selfupdater/OneStepInstall.h"

#include "platform/archives/ZipArchive.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TreeCopy.h"
#include "platform/work/DetachedWork.h"
#include "update/selfupdater/ArchiveChecksum.h"
#include "update/selfupdater/ArchiveListing.h"
#include "update/selfupdater/BundleIdentity.h"
#include "update/selfupdater/BundleSignature.h"
#include "update/selfupdater/DetachedScript.h"
#include "update/selfupdater/InstallLocation.h"
#include "update/selfupdater/ReleaseDownload.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"
#include "update/selfupdater/SwapScript.h"
#include "update/selfupdater/UpdateFolder.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace tonwick::QorvelSelfUpdater {
namespace {

// The one-step install's folder in the temporary folder, made afresh and private; removed with the object
// unless kept.
class WorkFolder {
public:
    // Removes whatever is at the path first. Throws std::invalid_argument for a name that is not one plain
    // name, std::filesystem::filesystem_error when the folder cannot be made.
    static WorkFolder replace(const QString& temporaryName, qint64 processID) {
        const QByteArray name = temporaryName.toUtf8() + '-' + QByteArray::number(processID);
        // The process id makes `name` non-empty in any case, so emptiness is tested on
        // temporaryName. A slash would place the folder elsewhere, and a NUL would end the path
        // early in system calls.
        if (temporaryName.isEmpty() || temporaryName.startsWith('.') || name.contains('/') ||
            name.contains('\0'))
            throw std::invalid_argument("the name for the update's temporary files must be one plain name");
        // The object exists before its folder does, so a throw below still runs the destructor's
        // clean-up.
        WorkFolder folder(childPath(UpdateFolder::location(), name));
        folder.remove();
        // remove() fails silently, so something may still be in the way here; that is reported as
        // EEXIST.
        if (!createNewPrivateFolder(folder.path_))
            throwFileError("cannot create the update folder", folder.path_, EEXIST);
        return folder;
    }

    // The source is left with an empty path and marked as kept, so its destructor removes nothing
    // and one object alone answers for the folder.
    WorkFolder(WorkFolder&& other) noexcept
        : path_(std::exchange(other.path_, {}))
        , kept_(std::exchange(other.kept_, true)) {}
    WorkFolder& operator=(WorkFolder&&) = delete;
    ~WorkFolder() {
        if (!kept_)
            remove();
    }

    const QByteArray& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    explicit WorkFolder(QByteArray path)
        : path_(std::move(path)) {}

    // Quietly: what cannot be removed shows when the folder is made, or stays behind a failure that matters.
    void remove() const {
        // The destructor calls this, often while another exception is on its way; one escaping
        // from here would end the program.
        try {
            const std::optional<FileStatus> status = readEntryStatus(path_);
            if (status && status->isFolder())
                removeFolderTree(path_);
            else if (status)
                removeFile(path_);
        } catch (const std::exception&) {
        }
    }

    QByteArray path_;
    bool kept_ = false;
};

// Everything after the download; blocking, so it runs off the caller's thread. Returns the bundle.
// Deliberately not prepareManagedApp's checks: this install keeps its own steps, order and error cases
// (an optional checksum, the first bundle found, unpack failures as `unpack`), which its callers rely on.
struct Unpacking {
    // The fields are held by value, so the work can run on another thread without reaching into
    // the coroutine's variables.
    QByteArray folder;
    QString version;
    std::optional<QString> sha256;
    QString teamID;
    QString bundleID;
    SealTrust trust;
    std::stop_token token;

    QByteArray operator()() const {
        const QByteArray archivePath = childPath(folder, "update.zip");
        const FileDescriptor archive = openForReading(archivePath);
        if (sha256 && !sha256->isEmpty())
            verifyChecksumOfOpenFile(archive.get(), archivePath, *sha256, token);
        const QByteArray unpacked = childPath(folder, "unpacked");
        if (!createNewPrivateFolder(unpacked))
            throwFileError("cannot create the folder", unpacked, EEXIST);
        try {
            extractZipArchive(archive.get(), unpacked, updateArchiveLimits);
        } catch (const ZipArchiveError&) {
            throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::unpack);
        }
        const QByteArray bundle = firstBundleIn(unpacked);
        const QUrl bundleURL = fileUrlFromPathBytes(bundle);
        verifySignature(bundleURL, teamID, bundleID, trust);
        verifyIdentity(bundleURL, version, bundleID);
        return bundle;
    }

    // Looks at the top level only and goes by name. Further bundles are ignored, and one nested in
    // a plain folder is not found.
    static QByteArray firstBundleIn(const QByteArray& folder) {
        for (const QByteArray& name : listFolder(folder))
            if (isBundleName(name))
                return childPath(folder, name);
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::notFound);
    }
};

} // namespace

QCoro::Task<> install(OneStepUpdate update, HttpProfile session, SealTrust trust, InstalledApp installed,
                      std::stop_token token) {
    const QByteArray installedBundle = localPathBytes(installed.bundle);
    checkOneStepLocation(installedBundle);
    if (!isTrustedReleaseURL(update.downloadURL))
        throw QorvelManagedInstallError(QorvelManagedInstallError::invalidRelease);
    // The bundle must carry the running application's identifier, which therefore must exist.
    if (!installed.bundleID)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::badSignature);
    QList<QByteArray> arguments;
    if (update.reopening) {
        const QByteArray document = localPathBytes(*update.reopening);
        if (!update.reopening->isLocalFile() || !document.startsWith('/'))
            throw std::invalid_argument("the document to reopen must be a local file");
        arguments.append(document);
    }

    WorkFolder folder = WorkFolder::replace(update.temporaryName, installed.processID);
    co_await downloadRelease(update.downloadURL, childPath(folder.path(), "update.zip"), std::move(session),
                             {}, token);
    // Named, not a temporary of the co_await expression, which this compiler may destroy twice.
    Unpacking unpacking{folder.path(),       update.version,   update.sha256, update.teamID,
                        *installed.bundleID, std::move(trust), token};
    const QByteArray bundle = co_await runDetached(std::move(unpacking));

    arguments.prepend(installedBundle);
    arguments.prepend(bundle);
    const QString script =
        swapScript(installed.processID, relaunchLine(update.reopening, RelaunchActivation::activate),
                   SwapFolder::workFolder);
    copyTree(installed.exchangeHelper, childPath(folder.path(), exchangeHelperName));
    startDetachedScript(folder.path() + ".sh", script, arguments);
    folder.keep();
}

} // namespace tonwick::QorvelSelfUpdater
