// Choosing the rip folder, and pausing and resuming its monitor; each one work unit that stores the watch.

#include "library/TonwickModel.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/WorkQueue.h"

namespace tonwick {
namespace {

// The folder with its symbolic links resolved as far as it exists, "." and ".." resolved, no trailing "/".
QUrl resolvedFolder(const QUrl& folder) {
    const QByteArray path = localPathBytes(folder);
    return fileUrlFromPathBytes(standardizedPath(resolvedPath(path).value_or(path)));
}

} // namespace

// Offers one folder only and starts at the present one, if there is one. The watch changes later,
// inside the work unit that the answer starts.
void TonwickModel::chooseRipFolder() {
    if (isBusy())
        return;
    FileChooser::Request request;
    request.title = QStringLiteral("Choose Your CD Rip Folder");
    request.prompt = QStringLiteral("Watch Folder");
    request.chooseFiles = false;
    request.chooseFolders = true;
    request.allowsMultipleSelection = false;
    if (ripWatch_)
        request.startingFolder = ripWatch_->folder;
    // The answer can arrive after the model is gone, hence the guarded pointer. No answer or an
    // empty list leaves the present watch untouched.
    fileChooser_->choose(std::move(request), [model = QPointer(this)](std::optional<QList<QUrl>> chosen) {
        if (!model || !chosen || chosen->isEmpty())
            return;
        model->startWork(QStringLiteral("Preparing rip folder…"), false,
                         [model = model.data(), folder = chosen->first()](std::stop_token token) {
                             return model->watchRipFolder(folder, std::move(token));
                         });
    });
}

// Choosing the folder already watched only switches it on again and keeps its handled entries;
// another folder gets a new watch built from the tracks found in it now.
QCoro::Task<> TonwickModel::watchRipFolder(QUrl url, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    const QUrl folder = resolvedFolder(url);
    // Both sides are resolved paths, since the stored folder went through resolvedFolder when it
    // was chosen. A symbolic link to the watched folder therefore counts as the same folder.
    if (ripWatch_ && localPathBytes(ripWatch_->folder) == localPathBytes(folder)) {
        RipFolderWatch watch = *ripWatch_;
        watch.enabled = true;
        co_await saveRipWatch(std::move(watch), token);
    } else {
        auto work = [folder](const BlockingAudioWork::Cancellation& c) { return listRipTracks(folder, c); };
        const QList<RipFolderWatch::Track> tracks =
            co_await BlockingAudioWork::run(libraryQueue(), token, std::move(work));
        if (!self)
            co_return;
        // Stops a cancelled choice before the new watch replaces the old one.
        throwIfCancelled(token);
        co_await saveRipWatch(RipFolderWatch::watching(folder, tracks), token);
    }
    if (!self)
        co_return;
    setStatus(QStringLiteral("Watching ") + folder.fileName() + QStringLiteral(" for new FLAC tracks."));
}

// Writes the file first and changes the model's watch only after that succeeded. A failed write
// throws past setRipWatch, so the model keeps its previous watch. The job holds its own copy,
// which leaves the parameter free to be moved into the model afterwards.
QCoro::Task<> TonwickModel::storeRipWatch(RipFolderWatch watch, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    auto work = [watch, file = ripFolderStateFile()](const BlockingAudioWork::Cancellation&) {
        saveRipFolderWatch(watch, file);
    };
    co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(work));
    if (self)
        setRipWatch(std::move(watch));
}

// For changes of the folder or the enabled state, which need a fresh monitor. Code that merely
// records handled tracks calls storeRipWatch instead, because a restart forgets the previous scan
// and the deferred tracks.
QCoro::Task<> TonwickModel::saveRipWatch(RipFolderWatch watch, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    co_await storeRipWatch(std::move(watch), token);
    if (!self)
        co_return;
    setRipWatchIssue(std::nullopt);
    restartRipMonitor();
}

void TonwickModel::setRipMonitoringEnabled(bool enabled) {
    if (!ripWatch_ || ripWatch_->enabled == enabled)
        return;
    startWork(enabled ? QStringLiteral("Resuming rip folder…") : QStringLiteral("Pausing rip folder…"), false,
              [this, enabled](std::stop_token token) -> QCoro::Task<> {
                  // The coroutine takes its values as parameters, which are copied into its frame.
                  // Captures would stay in the lambda object, and that temporary is gone once the
                  // coroutine first suspends and returns.
                  return [](TonwickModel* model, bool enabled, std::stop_token token) -> QCoro::Task<> {
                      // Checked again because the unit starts after the request, when the watch
                      // may have changed.
                      if (!model->ripWatch_)
                          co_return;
                      const QPointer<TonwickModel> self(model);
                      RipFolderWatch watch = *model->ripWatch_;
                      watch.enabled = enabled;
                      co_await model->saveRipWatch(std::move(watch), token);
                      if (!self)
                          co_return;
                      model->setStatus(enabled ? QStringLiteral("Watching for new FLAC tracks.")
                                               : QStringLiteral("Rip folder monitoring paused."));
                  }(this, enabled, std::move(token));
              });
}

} // namespace tonwick
