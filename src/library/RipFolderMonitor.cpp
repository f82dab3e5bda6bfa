/*
 * Finds new FLAC tracks in the watched rip folder and turns them into library reports. A detached
 * loop lists the folder, sleeps and lists it again; a track is ready once two listings in a row
 * show it with the same stamp. Ready tracks go to a work unit that first matches them against the
 * library by path and fingerprint, then analyses the rest as a batch and stores the watch with the
 * handled tracks added. Tracks that were cancelled or failed are set aside in memory until their
 * stamp changes or the scans restart. After a suspension the code checks that the model still
 * exists before touching members.
 */
#include "library/RipFolderMonitor.h"

#include "library/BatchRunner.h"

#include "analysis/Analysis.h"
#include "analysis/Fingerprint.h"
#include "analysis/InspectorProcess.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/PostedStart.h"
#include "platform/work/WorkQueue.h"

#include <QSet>

#include <memory>

namespace tonwick {
namespace {

// The callback holds the cancellation by reference, which works because the fingerprint is
// finished before this function returns.
QString fingerprintRipTrack(const RipFolderWatch::Track& track,
                            const BlockingAudioWork::Cancellation& cancellation) {
    return fingerprintFile(track.url, track.stamp, [&cancellation] { cancellation.throwIfCancelled(); });
}

// The path of a file with its symbolic links resolved, as far as they can be.
QByteArray resolvedFilePath(const QUrl& file) {
    const QByteArray path = localPathBytes(file);
    // A path that can't be resolved, such as that of a deleted file, is compared in its
    // standardized form instead.
    return resolvedPath(path).value_or(standardizedPath(path));
}

// Whether a report of the file at this path has this stamp. Paths are resolved only for reports of that
// stamp: resolving the path of every report of a large library stalls the GUI thread.
bool holdsSource(const ReportList& reports, const QByteArray& path, const LocalFileStamp& stamp) {
    for (const TonwickReport& report : reports) {
        if (report.originalFile && report.measurement.fileStamp == stamp &&
            resolvedFilePath(*report.originalFile) == path)
            return true;
    }
    return false;
}

// Analyses one track and accepts the result only if the file is still the one that was matched.
// The parameters are taken by value so that they live in the coroutine across its suspension.
QCoro::Task<TonwickReport> analyzeRipTrack(RipFolderWatch::Track track,
                                           TonwickModel::ProgressCallback progress,
                                           QHash<QString, QString> expectedFingerprints,
                                           std::stop_token token) {
    // Stopping the token terminates the process's running program.
    auto process = std::make_shared<InspectorProcess>();
    const AudioAuthenticity::FileAnalysis analysis =
        co_await analyze(track.url, std::nullopt, std::nullopt, process, std::move(progress), token);
    const auto expected = expectedFingerprints.constFind(track.relativePath);
    // The fingerprint catches changed content and the stamp a changed size or date since the scan.
    // A path without an expected fingerprint is refused too, so no report is made from a file that
    // was swapped in between.
    if (expected == expectedFingerprints.constEnd() || *expected != analysis.report.fingerprint ||
        !(analysis.report.fileStamp == track.stamp))
        throw UserFacingError(QStringLiteral("A FLAC file changed during analysis."));
    co_return TonwickReport::fromAnalysis(analysis, track.url);
}

} // namespace

RipFolderMonitor::RipFolderMonitor(TonwickModel& model, TonwickModel::Sleeper sleeper)
    : model_(model)
    , sleep_(std::move(sleeper)) {}

// Stops the detached loop, which holds its own copy of the token and would otherwise keep sleeping
// and waking.
RipFolderMonitor::~RipFolderMonitor() {
    if (scans_)
        scans_->cancel();
}

void RipFolderMonitor::restart() {
    if (scans_) {
        scans_->cancel();
        scans_.reset();
    }
    // With both maps empty, a track needs two listings again before it is ready, and tracks set
    // aside earlier get another try.
    previousScan_.clear();
    deferred_.clear();
    if (!model_.ripWatch() || !model_.ripWatch()->enabled)
        return;
    auto task = std::make_shared<TonwickModel::TaskHandle>();
    scans_ = task;
    // The loop gets a guarded pointer, a copy of the sleeper and the token, but not this object,
    // so it can outlive the monitor without touching it.
    startPosted(&model_, [model = QPointer(&model_), sleep = sleep_, token = task->token()] {
        return runScans(model, scanInterval, sleep, token);
    });
}

QCoro::Task<> RipFolderMonitor::runScans(QPointer<TonwickModel> model, std::chrono::milliseconds interval,
                                         TonwickModel::Sleeper sleep, std::stop_token token) {
    for (;;) {
        if (token.stop_requested())
            co_return;
        if (model) {
            try {
                co_await model->ripMonitor().scan(token);
            } catch (...) {
                // A scan reports its own failures; nothing may escape the detached loop.
            }
        }
        // A sleep that throws, as a cancelled one may, ends the loop.
        try {
            co_await sleep(interval, token);
        } catch (...) {
            co_return;
        }
    }
}

QCoro::Task<> RipFolderMonitor::scan(std::stop_token token) {
    if (model_.isBusy() || !model_.ripWatch() || !model_.ripWatch()->enabled)
        co_return;
    // A copy, since the model's watch can be replaced while the listing is awaited.
    const RipFolderWatch watch = *model_.ripWatch();
    const QPointer<TonwickModel> self(&model_);
    QList<RipFolderWatch::Track> tracks;
    try {
        // Handled tracks are never new: the listing leaves them out before it makes their addresses.
        auto work = [folder = watch.folder,
                     handled = watch.handled](const BlockingAudioWork::Cancellation& c) {
            return listRipTracks(folder, c, handled);
        };
        tracks = co_await BlockingAudioWork::run(libraryQueue(), token, std::move(work));
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        if (!self || token.stop_requested())
            co_return;
        model_.setRipWatchIssue(
            QStringLiteral("The rip folder couldn’t be read. Tonwick will try again when it’s available."));
        // After a failed listing the stability check starts over: a track must appear unchanged in
        // two listings made after the folder is readable again.
        previousScan_.clear();
        co_return;
    }
    // Other work may have begun during the listing. Leaving here keeps previousScan_ as it was, so
    // the next listing is compared with the last one that was used.
    if (!self || token.stop_requested() || model_.isBusy())
        co_return;
    model_.setRipWatchIssue(std::nullopt);

    QList<RipFolderWatch::Track> ready;
    QHash<QString, LocalFileStamp> seen;
    for (const RipFolderWatch::Track& track : tracks) {
        if (!isNew(track, watch))
            continue;
        const bool empty = track.stamp.size && *track.stamp.size == 0;
        // A file still being copied changes its stamp between scans. Listed at 10 MB, then 40 MB,
        // then 40 MB with the same date, it becomes ready at the third scan. An empty file waits
        // however long it stays unchanged.
        if (!empty && holdsTrack(previousScan_, track))
            ready.push_back(track);
        if (!seen.contains(track.relativePath))
            seen.insert(track.relativePath, track.stamp);
    }
    // Replaces the old map as a whole, so paths that vanished or are no longer new drop out.
    previousScan_ = std::move(seen);
    if (!ready.isEmpty()) {
        model_.startWork(QStringLiteral("Checking new FLAC tracks…"), TonwickModel::WorkKind::user,
                         [this, ready, watch](std::stop_token stop) {
                             return analyzeNewRips(ready, watch, std::move(stop));
                         });
    }
}

// Both maps are compared by stamp, so a track that was handled or set aside counts as new again
// once its file changes.
bool RipFolderMonitor::isNew(const RipFolderWatch::Track& track, const RipFolderWatch& watch) const {
    return !watch.isHandled(track) && !holdsTrack(deferred_, track);
}

// Sets the whole group aside after a cancellation; otherwise the next scan would find the same
// stable tracks and start the cancelled work again.
void RipFolderMonitor::deferIfCancelled(const QList<RipFolderWatch::Track>& ready,
                                        const std::stop_token& token) {
    if (!token.stop_requested())
        return;
    for (const RipFolderWatch::Track& track : ready)
        deferred_.insert(track.relativePath, track.stamp);
}

// Runs the unit for one group of ready tracks: match, analyse, report, store. Any error is passed
// on to the caller after the cancellation check, and a failure without cancellation leaves matched
// tracks to be tried again.
QCoro::Task<> RipFolderMonitor::analyzeNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                               std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    try {
        Check check = co_await matchNewRips(ready, watch, token);
        if (!self)
            co_return;
        if (!check.queued.isEmpty()) {
            check.watch = co_await analyzeQueuedRips(ready, check, token);
            if (!self)
                co_return;
        }
        reportUnreadableRips(check.unreadable);
        // The state file is written only when a track was newly marked as handled.
        if (check.watch != watch) {
            co_await storeHandledRips(std::move(check.watch), token);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            deferIfCancelled(ready, token);
        throw;
    }
    // A stop request can also arrive without any step having thrown.
    deferIfCancelled(ready, token);
}

// Sorts the ready tracks from cheap test to costly one: a report with the same path and stamp
// settles a track without reading it, and only then is the file fingerprinted.
QCoro::Task<RipFolderMonitor::Check> RipFolderMonitor::matchNewRips(QList<RipFolderWatch::Track> ready,
                                                                    RipFolderWatch watch,
                                                                    std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    Check check{std::move(watch), {}, {}, 0};
    QSet<QString> queuedFingerprints;
    for (const RipFolderWatch::Track& track : ready) {
        throwIfCancelled(token);
        if (holdsSource(model_.reports(), localPathBytes(track.url), track.stamp)) {
            check.watch.markHandled(track);
            continue;
        }
        QString fingerprint;
        try {
            auto work = [track](const BlockingAudioWork::Cancellation& c) {
                return fingerprintRipTrack(track, c);
            };
            fingerprint = co_await BlockingAudioWork::run(inspectionQueue(), token, std::move(work));
        } catch (const CancellationError&) {
            // Passed on so that a cancelled track isn't counted as unreadable.
            throw;
        } catch (...) {
            if (!self)
                co_return check;
            deferred_.insert(track.relativePath, track.stamp);
            ++check.unreadable;
            continue;
        }
        if (!self)
            co_return check;
        // The same audio file is already in the library under another path or stamp, so no
        // analysis is needed.
        if (model_.reports().contains(fingerprint)) {
            check.watch.markHandled(track);
            continue;
        }
        // Recorded for duplicates as well. If two files share a fingerprint, one is queued, but
        // both need their entry to be marked handled after the batch.
        check.expectedFingerprints.insert(track.relativePath, fingerprint);
        if (!queuedFingerprints.contains(fingerprint)) {
            queuedFingerprints.insert(fingerprint);
            check.queued.push_back(track);
        }
    }
    co_return check;
}

QCoro::Task<RipFolderWatch> RipFolderMonitor::analyzeQueuedRips(QList<RipFolderWatch::Track> ready,
                                                                Check check, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    QList<TonwickModel::BatchItem> items;
    items.reserve(check.queued.size());
    for (const RipFolderWatch::Track& track : check.queued) {
        items.push_back(
            {track.url.fileName(), [track, expected = check.expectedFingerprints](
                                       TonwickModel::ProgressCallback progress, std::stop_token stop) {
                 return analyzeRipTrack(track, std::move(progress), expected, std::move(stop));
             }});
    }
    co_await model_.batchRunner().run(std::move(items), QStringLiteral("Analyzing new FLAC tracks"), token);
    if (!self)
        co_return check.watch;
    // A cancelled batch marks nothing here; the throw makes analyzeNewRips set all the ready
    // tracks aside.
    throwIfCancelled(token);
    for (const RipFolderWatch::Track& track : ready) {
        if (check.watch.isHandled(track))
            continue;
        const auto expected = check.expectedFingerprints.constFind(track.relativePath);
        // Success is judged by whether the library now holds the fingerprint, not by the batch's
        // result. One report thus settles all copies of a file, while a track whose analysis
        // failed is set aside.
        if (expected != check.expectedFingerprints.constEnd() && model_.reports().contains(*expected))
            check.watch.markHandled(track);
        else
            deferred_.insert(track.relativePath, track.stamp);
    }
    co_return check.watch;
}

// An issue already on display is kept. Unreadable tracks are in deferred_ by now, so an unchanged
// file isn't reported again at each scan.
void RipFolderMonitor::reportUnreadableRips(qint64 unreadable) {
    if (unreadable == 0 || model_.issue())
        return;
    model_.setIssue(QStringLiteral("Couldn’t read ") + QString::number(unreadable) +
                    QStringLiteral(" new FLAC ") +
                    (unreadable == 1 ? QStringLiteral("file") : QStringLiteral("files")) +
                    QStringLiteral(" in the rip folder."));
}

QCoro::Task<> RipFolderMonitor::storeHandledRips(RipFolderWatch watch, std::stop_token token) {
    // Entries recorded meanwhile by another unit stay.
    if (model_.ripWatch())
        watch.keepEntriesOf(*model_.ripWatch());
    // The merge has to come first: if this unit handled a.flac and the model has meanwhile gained
    // b.flac, the stored watch holds both.
    co_await storeWatch(std::move(watch), token);
}

} // namespace tonwick
