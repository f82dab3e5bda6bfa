// Analysing the readable tracks of a mounted audio CD: each track copied to a temporary folder on the disc-io
// queue, the copy analysed, the folder removed, one CD report per track.

#include "library/TonwickModel.h"

#include "analysis/Analysis.h"
#include "analysis/InspectorProcess.h"
#include "library/BatchRunner.h"
#include "library/DiscReport.h"
#include "library/DiscTrackCopy.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <exception>
#include <memory>

namespace tonwick {
namespace {

// Copies one track into its own temporary folder, analyses the copy and builds the CD report. The
// folder is removed on every path, whether the copying fails, the analysis fails or both succeed.
QCoro::Task<TonwickReport> analyzeDiscTrack(InspectorDiscSource::Track track,
                                            TonwickModel::ProgressCallback progress, InspectorDiscSource disc,
                                            std::optional<AudioCDMetadata> edition, std::stop_token token) {
    const QUrl folder = temporaryDiscTrackFolder();
    const QUrl copy = temporaryDiscTrackCopy(folder, track);
    try {
        auto work = [disc, folder, copy, track,
                     progress](const BlockingAudioWork::Cancellation& cancellation) {
            copyDiscTrack(cancellation, disc, folder, copy, track, progress);
        };
        // Copying runs on the disc queue, so the GUI thread stays free. A failed or cancelled copy
        // may leave a partial file, which the handler removes with the folder.
        co_await BlockingAudioWork::run(discQueue(), token, std::move(work));
    } catch (...) {
        removeTemporaryItem(folder);
        throw;
    }

    std::optional<AudioAuthenticity::FileAnalysis> analysis;
    std::exception_ptr failure;
    try {
        // Stopping the token terminates the process's running program.
        auto process = std::make_shared<InspectorProcess>();
        // The analysis fills the part of the item's progress from 0.35 to 1, leaving the start to
        // the copying: an analysis that is half done shows 0.35 + 0.65 * 0.5 = 0.675.
        AnalysisProgress analysisProgress = [progress](double fraction) { progress(0.35 + 0.65 * fraction); };
        analysis = co_await analyze(copy, QStringLiteral("PCM"), track.duration, process,
                                    std::move(analysisProgress), token);
    } catch (...) {
        // The failure is held back so that the one removal below serves both outcomes; it is
        // rethrown once the folder has been dealt with.
        failure = std::current_exception();
    }
    removeTemporaryItem(folder);
    if (failure)
        std::rethrow_exception(failure);
    // The analysis is present here, since an attempt without a result has already been rethrown.
    co_return makeDiscReport(*analysis, disc, track, edition);
}

// Builds one batch item per listed track, after a notice when some tracks are unavailable. The
// model is used only before the coroutine first waits, so no guarded pointer is needed.
QCoro::Task<> analyzeDiscTracks(TonwickModel* model, InspectorDiscSource disc,
                                std::optional<AudioCDMetadata> edition, std::stop_token token) {
    if (!disc.allAudioTracksAvailable)
        model->setIssue(
            QStringLiteral("Some tracks on this CD aren’t readable. The available tracks will be analyzed."));
    QList<TonwickModel::BatchItem> items;
    items.reserve(disc.tracks.size());
    for (const InspectorDiscSource::Track& track : disc.tracks) {
        // The shown name joins number and title: track 3 titled Intro becomes "3. Intro".
        items.push_back(
            {QString::number(track.number) + QStringLiteral(". ") + track.title,
             [disc, edition, track](TonwickModel::ProgressCallback progress, std::stop_token stop) {
                 return analyzeDiscTrack(track, std::move(progress), disc, edition, std::move(stop));
             }});
    }
    co_await model->batchRunner().run(std::move(items), QStringLiteral("Analyzing audio CD"),
                                      std::move(token));
}

} // namespace

void TonwickModel::analyzeDisc(InspectorDiscSource disc, std::optional<AudioCDMetadata> edition) {
    // The disc and the edition are captured by value because the operation begins on a later turn
    // of the event loop, when the arguments of this call are gone.
    startWork(QStringLiteral("Preparing audio CD…"), WorkKind::user,
              [this, disc, edition](std::stop_token token) {
                  return analyzeDiscTracks(this, disc, edition, std::move(token));
              });
}

} // namespace tonwick
