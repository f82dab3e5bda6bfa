// The rip-folder monitor's units: choosing the folder, and pausing and resuming it; each stores the watch.

#include "library/RipFolderMonitor.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

namespace tonwick {
namespace {

// The folder with its symbolic links resolved as far as it exists, "." and ".." resolved, no trailing "/".
QUrl resolvedFolder(const QUrl& folder) {
    // A path that can't be resolved is used as given and merely standardised. Resolving links lets
    // watchFolder() recognise the current folder when it is chosen through a symbolic link.
    const QByteArray path = localPathBytes(folder);
    return fileUrlFromPathBytes(standardizedPath(resolvedPath(path).value_or(path)));
}

} // namespace

// Only asks for the folder and returns; the watch changes later, in the unit that the answer
// starts.
void RipFolderMonitor::chooseFolder(FileChooser& fileChooser) {
    if (model_.isBusy())
        return;
    FileChooser::Request request;
    request.title = QStringLiteral("Choose Your CD Rip Folder");
    request.prompt = QStringLiteral("Watch Folder");
    request.chooseFiles = false;
    request.chooseFolders = true;
    request.allowsMultipleSelection = false;
    if (model_.ripWatch())
        request.startingFolder = model_.ripWatch()->folder;
    // The answer may come after the model is gone, hence the guarded pointer. A cancelled panel
    // and an empty selection both leave the current watch as it is.
    fileChooser.choose(std::move(request), [model = QPointer(&model_)](std::optional<QList<QUrl>> chosen) {
        if (!model || !chosen || chosen->isEmpty())
            return;
        model->startWork(QStringLiteral("Preparing rip folder…"), TonwickModel::WorkKind::user,
                         [monitor = &model->ripMonitor(), folder = chosen->first()](std::stop_token token) {
                             return monitor->watchFolder(folder, std::move(token));
                         });
    });
}

// Choosing the folder already watched keeps its recorded state and just turns it on; another
// folder gets a new watch built from the tracks found in it now. Either way the watch is stored
// before the status text appears.
QCoro::Task<> RipFolderMonitor::watchFolder(QUrl url, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    const QUrl folder = resolvedFolder(url);
    if (model_.ripWatch() && localPathBytes(model_.ripWatch()->folder) == localPathBytes(folder)) {
        // Changes a copy, so the model keeps its old watch if storing fails.
        RipFolderWatch watch = *model_.ripWatch();
        watch.enabled = true;
        co_await saveWatch(std::move(watch), token);
    } else {
        // Listing runs on the library queue because it reads the disk, and takes the folder by
        // value so that it needs nothing from this object.
        auto work = [folder](const BlockingAudioWork::Cancellation& c) { return listRipTracks(folder, c); };
        const QList<RipFolderWatch::Track> tracks =
            co_await BlockingAudioWork::run(libraryQueue(), token, std::move(work));
        if (!self)
            co_return;
        // A stop requested as the listing ended is caught here, before the old watch is replaced.
        throwIfCancelled(token);
        co_await saveWatch(RipFolderWatch::watching(folder, tracks), token);
    }
    if (!self)
        co_return;
    // QUrl::fileName() is empty for a path ending in "/", so this text relies on resolvedFolder()
    // leaving no trailing slash.
    model_.setStatus(QStringLiteral("Watching ") + folder.fileName() +
                     QStringLiteral(" for new FLAC tracks."));
}

// Writes the state file first and gives the watch to the model only afterwards: an error or a
// cancellation leaves through the co_await, and the model keeps the previous watch. Report removal
// calls this directly and so doesn't restart the monitor.
QCoro::Task<> RipFolderMonitor::storeWatch(RipFolderWatch watch, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    auto work = [watch, file = ripFolderStateFile(model_.store().directory)](
                    const BlockingAudioWork::Cancellation&) { saveRipFolderWatch(watch, file); };
    co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(work));
    if (self)
        model_.setRipWatch(std::move(watch));
}

// Storing plus what a changed folder or switch requires: the old issue is cleared and the monitor
// restarted, both only after a successful store.
QCoro::Task<> RipFolderMonitor::saveWatch(RipFolderWatch watch, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    co_await storeWatch(std::move(watch), token);
    if (!self)
        co_return;
    model_.setRipWatchIssue(std::nullopt);
    restart();
}

void RipFolderMonitor::setEnabled(bool enabled) {
    // Without a watch, or when it already has the wanted state, no unit is started and no status
    // text changes.
    if (!model_.ripWatch() || model_.ripWatch()->enabled == enabled)
        return;
    model_.startWork(enabled ? QStringLiteral("Resuming rip folder…") : QStringLiteral("Pausing rip folder…"),
                     TonwickModel::WorkKind::user, [this, enabled](std::stop_token token) -> QCoro::Task<> {
                         // The inner lambda captures nothing and takes its values as parameters,
                         // which a coroutine copies into its frame. Captures would belong to the
                         // outer lambda object, which may be gone when the coroutine resumes after
                         // a suspension.
                         return [](RipFolderMonitor* monitor, bool enabled,
                                   std::stop_token token) -> QCoro::Task<> {
                             TonwickModel& model = monitor->model_;
                             // The watch is read again when the unit runs, so the copy changed
                             // below holds the state of that moment, not that of the call to
                             // setEnabled().
                             if (!model.ripWatch())
                                 co_return;
                             const QPointer<TonwickModel> self(&model);
                             RipFolderWatch watch = *model.ripWatch();
                             watch.enabled = enabled;
                             co_await monitor->saveWatch(std::move(watch), token);
                             if (!self)
                                 co_return;
                             model.setStatus(enabled ? QStringLiteral("Watching for new FLAC tracks.")
                                                     : QStringLiteral("Rip folder monitoring paused."));
                         }(this, enabled, std::move(token));
                     });
}

} // namespace tonwick
