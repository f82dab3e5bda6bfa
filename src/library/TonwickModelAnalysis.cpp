// Analysing the files and folders a user chooses or drops: finding the audio files, then one batch.

#include "library/TonwickModel.h"

#include "analysis/Analysis.h"
#include "analysis/InspectorProcess.h"
#include "library/AudioFileFinder.h"
#include "library/BatchRunner.h"
#include "platform/UserFacingError.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <memory>

namespace tonwick {
namespace {

// Makes the report of one file, with no format or duration given to the analysis. The parameters
// are taken by value because they must outlive the caller's objects while the coroutine waits.
QCoro::Task<TonwickReport> analyzeFile(QUrl file, TonwickModel::ProgressCallback progress,
                                       std::stop_token token) {
    // Stopping the token terminates the process's running program.
    auto process = std::make_shared<InspectorProcess>();
    const AudioAuthenticity::FileAnalysis analysis =
        co_await analyze(file, std::nullopt, std::nullopt, process, std::move(progress), token);
    co_return TonwickReport::fromAnalysis(analysis, file);
}

// Searches the chosen files and folders on the library queue, then hands everything found to the
// batch runner as one batch. An empty result ends the unit with an error instead of an empty
// batch.
QCoro::Task<> findAndAnalyzeFiles(TonwickModel* model, QList<QUrl> urls, std::stop_token token) {
    const QPointer<TonwickModel> self(model);
    auto work = [urls](const BlockingAudioWork::Cancellation& c) { return findAudioFiles(urls, c); };
    const QList<QUrl> files = co_await BlockingAudioWork::run(libraryQueue(), token, std::move(work));
    // The model may have been destroyed during the wait. From here to the batch call nothing
    // suspends, so the raw pointer stays valid that long.
    if (!self)
        co_return;
    if (files.isEmpty())
        throw UserFacingError(QStringLiteral("No supported audio files were found in this selection."));
    QList<TonwickModel::BatchItem> items;
    items.reserve(files.size());
    for (const QUrl& file : files) {
        // Each step holds its own copy of the URL, since the loop variable is gone by the time the
        // step runs.
        items.push_back(
            {file.fileName(), [file](TonwickModel::ProgressCallback progress, std::stop_token stop) {
                 return analyzeFile(file, std::move(progress), std::move(stop));
             }});
    }
    co_await model->batchRunner().run(std::move(items), QStringLiteral("Analyzing files"), token);
}

} // namespace

void TonwickModel::chooseFilesToAnalyze() {
    if (isBusy())
        return;
    FileChooser::Request request;
    request.title = QStringLiteral("Choose Audio Files or Folders");
    request.prompt = QStringLiteral("Analyze");
    request.chooseFiles = true;
    request.chooseFolders = true;
    request.allowsMultipleSelection = true;
    // The answer may come after the model is destroyed, hence the guarded pointer; an absent
    // answer starts nothing. If another unit has begun meanwhile, startWork declines this one.
    fileChooser_->choose(std::move(request), [model = QPointer(this)](std::optional<QList<QUrl>> chosen) {
        if (model && chosen)
            model->analyzeFiles(*chosen);
    });
}

void TonwickModel::analyzeFiles(QList<QUrl> urls) {
    startWork(QStringLiteral("Finding audio files…"), WorkKind::user, [this, urls](std::stop_token token) {
        return findAndAnalyzeFiles(this, urls, std::move(token));
    });
}

} // namespace tonwick
