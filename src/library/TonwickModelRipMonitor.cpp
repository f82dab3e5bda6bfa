// The rip-folder monitor: a scan every 12 seconds after the previous one ended, and the check that matches
// new, stable FLAC tracks against the library and analyses only the really new ones, in phases: match the
// tracks against the reports, analyse the unmatched ones, name the unreadable ones, store what was handled.

#include "library/TonwickModel.h"

#include "analysis/Analysis.h"
#include "analysis/Fingerprint.h"
#include "analysis/InspectorProcess.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/PostedStart.h"
#include "platform/work/WorkQueue.h"

#include <QSet>

#include <memory>

namespace tonwick {
namespace {

// The callback lets a long read be cancelled midway. It refers to the caller's cancellation
// object, so it must not outlive this call.
QString fingerprintRipTrack(const RipFolderWatch::Track& track,
                            const BlockingAudioWork::Cancellation& cancellation) {
    return fingerprintFile(track.url, track.stamp, [&cancellation] { cancellation.throwIfCancelled(); });
}

// The path of a file with its symbolic links resolved, as far as they can be.
QByteArray resolvedFilePath(const QUrl& file) {
    const QByteArray path = localPathBytes(file);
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

} // namespace

// Ends the running loop and starts a new one if the watch is enabled. Forgetting the deferred
// tracks gives unreadable or cancelled ones another try, and forgetting the previous scan means
// that a track has to be seen twice again before it is checked.
void TonwickModel::restartRipMonitor() {
    if (ripMonitor_) {
        ripMonitor_->cancel();
        ripMonitor_.reset();
    }
    previousRipScan_.clear();
    deferredRips_.clear();
    if (!ripWatch_ || !ripWatch_->enabled)
        return;
    auto task = std::make_shared<TaskHandle>();
    ripMonitor_ = task;
    // The loop gets a guarded pointer and its own copies of the sleeper and the token, so it can
    // outlast the model without touching it.
    startPosted(this, [model = QPointer(this), sleep = sleep_, token = task->token()] {
        return runRipMonitor(model, ripScanInterval, sleep, token);
    });
}

// Scans at once, then sleeps, so the interval counts from the end of a scan and two scans of one
// loop never overlap. Stopping the token ends the loop either at the check or through the
// exception from the sleep.
QCoro::Task<> TonwickModel::runRipMonitor(QPointer<TonwickModel> model, std::chrono::milliseconds interval,
                                          Sleeper sleep, std::stop_token token) {
    for (;;) {
        if (token.stop_requested())
            co_return;
        if (model) {
            try {
                co_await model->scanRipFolder(token);
            } catch (...) {
                // A scan reports its own failures; nothing may escape the detached loop.
            }
        }
        try {
            co_await sleep(interval, token);
        } catch (...) {
            co_return;
        }
    }
}

// Finds tracks that are ready to be checked and hands them to a work unit. A track must appear
// with the same stamp in two scans in a row: one that grows from 20 MB to 30 MB between the first
// two scans and stays at 30 MB is ready at the third. This keeps files still being written out of
// the analysis.
QCoro::Task<> TonwickModel::scanRipFolder(std::stop_token token) {
    if (isBusy() || !ripWatch_ || !ripWatch_->enabled)
        co_return;
    // A snapshot, so the listing and the filter below use the same folder and handled entries
    // although the listing is awaited.
    const RipFolderWatch watch = *ripWatch_;
    const QPointer<TonwickModel> self(this);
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
        setRipWatchIssue(
            QStringLiteral("The rip folder couldn’t be read. Tonwick will try again when it’s available."));
        // After a failed listing the tracks must again be seen in two scans, since the folder may
        // have changed while it was out of reach.
        previousRipScan_.clear();
        co_return;
    }
    // Another unit may have started during the listing. The result is then dropped and
    // previousRipScan_ stays as it was, for a later scan to compare with.
    if (!self || token.stop_requested() || isBusy())
        co_return;
    setRipWatchIssue(std::nullopt);

    QList<RipFolderWatch::Track> ready;
    QHash<QString, LocalFileStamp> seen;
    for (const RipFolderWatch::Track& track : tracks) {
        if (!isNewRip(track, watch))
            continue;
        // An empty file is remembered but never ready, even if it stays unchanged. An unknown size
        // does not count as empty.
        const bool empty = track.stamp.size && *track.stamp.size == 0;
        if (!empty && holdsTrack(previousRipScan_, track))
            ready.push_back(track);
        if (!seen.contains(track.relativePath))
            seen.insert(track.relativePath, track.stamp);
    }
    // Replaced as a whole, so tracks that vanished from the folder are forgotten. The comparison
    // above had to come first, as it needs the old entries.
    previousRipScan_ = std::move(seen);
    if (!ready.isEmpty()) {
        startWork(QStringLiteral("Checking new FLAC tracks…"), false,
                  [this, ready, watch](std::stop_token stop) {
                      return analyzeNewRips(ready, watch, std::move(stop));
                  });
    }
}

// Deferred tracks were cancelled, unreadable or not analysed successfully. They are kept with
// their stamp, so a rewritten file counts as new again.
bool TonwickModel::isNewRip(const RipFolderWatch::Track& track, const RipFolderWatch& watch) const {
    return !watch.isHandled(track) && !holdsTrack(deferredRips_, track);
}

// Without this, the next scan would find the same tracks ready and start again the work that was
// just cancelled. Other failures defer nothing here, so a failed store is tried again by a later
// scan.
void TonwickModel::deferRipsIfCancelled(const QList<RipFolderWatch::Track>& ready,
                                        const std::stop_token& token) {
    if (!token.stop_requested())
        return;
    for (const RipFolderWatch::Track& track : ready)
        deferredRips_.insert(track.relativePath, track.stamp);
}

// Runs the phases in order and passes the watch along by value; the model's own watch changes only
// in the final store. An error in between leaves that store out, and the tracks are then deferred
// if the unit was cancelled.
QCoro::Task<> TonwickModel::analyzeNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                           std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    try {
        RipCheck check = co_await matchNewRips(ready, watch, token);
        if (!self)
            co_return;
        if (!check.queued.isEmpty()) {
            check.watch = co_await analyzeQueuedRips(ready, check, token);
            if (!self)
                co_return;
        }
        reportUnreadableRips(check.unreadable);
        // Compared with the watch the unit began with, so a check that handled nothing new writes
        // no file.
        if (check.watch != watch) {
            co_await storeHandledRips(std::move(check.watch), token);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            deferRipsIfCancelled(ready, token);
        throw;
    }
    deferRipsIfCancelled(ready, token);
}

// Tries the cheap match first: a report with the same source path and stamp settles a track
// without reading it. Otherwise the file is fingerprinted, and a known fingerprint, such as that
// of a moved or copied file, settles it too.
QCoro::Task<TonwickModel::RipCheck> TonwickModel::matchNewRips(QList<RipFolderWatch::Track> ready,
                                                               RipFolderWatch watch, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    RipCheck check{std::move(watch), {}, {}, 0};
    QSet<QString> queuedFingerprints;
    for (const RipFolderWatch::Track& track : ready) {
        throwIfCancelled(token);
        if (holdsSource(reports_, localPathBytes(track.url), track.stamp)) {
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
            throw;
        } catch (...) {
            if (!self)
                co_return check;
            // One unreadable file doesn't stop the check. It is deferred under its present stamp,
            // so it is not read again at each scan.
            deferredRips_.insert(track.relativePath, track.stamp);
            ++check.unreadable;
            continue;
        }
        if (!self)
            co_return check;
        if (reports_.contains(fingerprint)) {
            check.watch.markHandled(track);
            continue;
        }
        // Recorded for duplicates as well, while only the first track of a fingerprint is queued.
        // If a.flac and b.flac have the same content, a.flac is analysed, and its report later
        // marks both as handled.
        check.expectedFingerprints.insert(track.relativePath, fingerprint);
        if (!queuedFingerprints.contains(fingerprint)) {
            queuedFingerprints.insert(fingerprint);
            check.queued.push_back(track);
        }
    }
    co_return check;
}

QCoro::Task<RipFolderWatch> TonwickModel::analyzeQueuedRips(QList<RipFolderWatch::Track> ready,
                                                            RipCheck check, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    QList<BatchItem> items;
    items.reserve(check.queued.size());
    for (const RipFolderWatch::Track& track : check.queued) {
        items.push_back({track.url.fileName(), [this, track, expected = check.expectedFingerprints](
                                                   ProgressCallback progress, std::stop_token stop) {
                             return analyzeRipTrack(track, std::move(progress), expected, std::move(stop));
                         }});
    }
    co_await runAnalysisBatch(std::move(items), QStringLiteral("Analyzing new FLAC tracks"), token);
    if (!self)
        co_return check.watch;
    // On cancellation the exception skips the marking below, and analyzeNewRips defers all ready
    // tracks instead.
    throwIfCancelled(token);
    // Goes through all ready tracks, not just the queued ones, so that duplicates are settled too.
    // A track counts as handled only if its report really reached the list; the others are
    // deferred.
    for (const RipFolderWatch::Track& track : ready) {
        if (check.watch.isHandled(track))
            continue;
        const auto expected = check.expectedFingerprints.constFind(track.relativePath);
        if (expected != check.expectedFingerprints.constEnd() && reports_.contains(*expected))
            check.watch.markHandled(track);
        else
            deferredRips_.insert(track.relativePath, track.stamp);
    }
    co_return check.watch;
}

// An issue that is already set is kept, so this summary doesn't replace it.
void TonwickModel::reportUnreadableRips(qint64 unreadable) {
    if (unreadable == 0 || issue_)
        return;
    setIssue(QStringLiteral("Couldn’t read ") + QString::number(unreadable) + QStringLiteral(" new FLAC ") +
             (unreadable == 1 ? QStringLiteral("file") : QStringLiteral("files")) +
             QStringLiteral(" in the rip folder."));
}

QCoro::Task<> TonwickModel::storeHandledRips(RipFolderWatch watch, std::stop_token token) {
    // Entries recorded meanwhile by another unit stay.
    if (ripWatch_)
        watch.keepEntriesOf(*ripWatch_);
    // Stores without restarting the monitor, which would clear the tracks just deferred and have
    // them checked again.
    co_await storeRipWatch(std::move(watch), token);
}

QCoro::Task<TonwickReport> TonwickModel::analyzeRipTrack(RipFolderWatch::Track track,
                                                         ProgressCallback progress,
                                                         QHash<QString, QString> expectedFingerprints,
                                                         std::stop_token token) {
    // Stopping the token terminates the process's running program.
    auto process = std::make_shared<InspectorProcess>();
    const AudioAuthenticity::FileAnalysis analysis =
        co_await analyze(track.url, std::nullopt, std::nullopt, process, std::move(progress), token);
    // The file may have been rewritten since it was fingerprinted. A report is made only if the
    // fingerprint and the stamp still match; otherwise the new content would be filed under the
    // old track.
    const auto expected = expectedFingerprints.constFind(track.relativePath);
    if (expected == expectedFingerprints.constEnd() || *expected != analysis.report.fingerprint ||
        !(analysis.report.fileStamp == track.stamp))
        throw UserFacingError(QStringLiteral("A FLAC file changed during analysis."));
    co_return TonwickReport::fromAnalysis(analysis, track.url);
}

} // namespace tonwick
