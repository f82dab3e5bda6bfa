// Removing queued reports: their rip-folder files are recorded as handled first, then each report file is
// deleted in turn; the list, the selection and the texts change once at the end.

#include "library/TonwickModel.h"

#include "platform/work/WorkQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tonwick {
namespace {

// Drops the set of removed IDs so that the removal fits the plain task a work unit takes. The
// await still passes on an exception thrown by the removal.
QCoro::Task<> discardRemoved(QCoro::Task<QSet<QString>> task) {
    co_await task;
}

QString reportCount(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" local report") : QStringLiteral(" local reports"));
}

// A report without a measuring time counts as the oldest possible, so the newest-first order used
// for the rip stamps puts it behind the dated ones.
Timestamp measuredAt(const TonwickReport& report) {
    return report.measurement.measuredAt.value_or(Timestamp::distantPast());
}

} // namespace

// Adds to the IDs already waiting instead of replacing them. Only IDs found in the list are
// queued: for {A, X} with no report X, just A is added. If another unit is running, startWork
// returns without effect and the queue stays filled until finishWork looks at it.
void TonwickModel::queueRemoval(QSet<QString> ids) {
    QSet<QString> queued = queuedRemovalIDs_;
    for (const qsizetype index : reports_.indicesOf(ids))
        queued.insert(reports_[index].id);
    setQueuedRemovalIDs(std::move(queued));
    if (!queuedRemovalIDs_.isEmpty())
        startRemovalWork();
}

void TonwickModel::startRemovalWork() {
    startWork(QStringLiteral("Removing local reports…"), false, [this](std::stop_token token) {
        return discardRemoved(removeQueuedReports(false, std::move(token)));
    });
}

// Works on copies of the queued reports. When marking the rip files is cancelled or fails, no
// report file is deleted, but finishRemoval still runs to requeue the reports or show the issue.
QCoro::Task<QSet<QString>> TonwickModel::removeQueuedReports(bool silent, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    QList<TonwickReport> removal;
    for (const qsizetype index : reports_.indicesOf(queuedRemovalIDs_))
        removal.push_back(reports_[index]);
    // Emptied before the first await, so IDs queued while this run is suspended form a new batch
    // and are not wiped out by this one.
    setQueuedRemovalIDs({});
    if (removal.isEmpty())
        co_return QSet<QString>();

    // A report deleted while its rip file is still unhandled would let the next scan find no match
    // and analyse the file again, bringing the report back.
    RemovalRun run = co_await markRemovedRipsHandled(removal, token);
    if (!self)
        co_return QSet<QString>();
    if (run.ending == RemovalRun::Ending::completed) {
        run = co_await deleteReportFiles(removal, silent, std::move(run), token);
        if (!self)
            co_return run.removed;
    }
    finishRemoval(removal, silent, run);
    co_return run.removed;
}

// The list is taken by value because it is sorted here; the caller's order, in which the files are
// deleted, stays as it was. Errors of the store are returned in the run's ending, not thrown.
QCoro::Task<TonwickModel::RemovalRun> TonwickModel::markRemovedRipsHandled(QList<TonwickReport> removal,
                                                                           std::stop_token token) {
    RemovalRun run;
    if (!ripWatch_)
        co_return run;
    RipFolderWatch watch = *ripWatch_;
    // The newest report of a rip-folder file decides the stamp recorded for it.
    std::stable_sort(removal.begin(), removal.end(), [](const TonwickReport& a, const TonwickReport& b) {
        return measuredAt(b) < measuredAt(a);
    });
    QSet<QString> seen;
    for (const TonwickReport& report : removal) {
        if (!report.originalFile)
            continue;
        const std::optional<QString> path = relativePath(*report.originalFile, watch.folder);
        if (!path || seen.contains(*path))
            continue;
        seen.insert(*path);
        watch.markHandled(*path, report.measurement.fileStamp);
    }
    // Without a change, for instance when no report comes from the rip folder, the state file is
    // not written again.
    if (watch == *ripWatch_)
        co_return run;
    try {
        co_await storeRipWatch(std::move(watch), token);
    } catch (const CancellationError&) {
        run.ending = RemovalRun::Ending::cancelled;
    } catch (...) {
        run.ending = RemovalRun::Ending::failed;
        run.failure = std::current_exception();
    }
    co_return run;
}

// A file that can't be deleted is noted and the loop goes on; only cancellation or the end of the
// model stops it. With three reports of which the second fails, the run holds two removed IDs and
// one failure text.
QCoro::Task<TonwickModel::RemovalRun> TonwickModel::deleteReportFiles(QList<TonwickReport> removal,
                                                                      bool silent, RemovalRun run,
                                                                      std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    for (qsizetype index = 0; index < removal.size(); ++index) {
        const TonwickReport& report = removal[index];
        if (token.stop_requested()) {
            run.ending = RemovalRun::Ending::cancelled;
            break;
        }
        if (!silent)
            setProgress(Progress{QStringLiteral("Removing local reports"), report.metadata.title, index,
                                 removal.size(), 0});
        // The job owns copies of the store and the report, so it doesn't reach into the model from
        // the queue.
        auto remove = [store = store_, report](const BlockingAudioWork::Cancellation&) {
            store.remove(report);
        };
        try {
            co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(remove));
            run.removed.insert(report.id);
        } catch (const CancellationError&) {
            run.ending = RemovalRun::Ending::cancelled;
        } catch (...) {
            run.failures.push_back(report.metadata.title + QStringLiteral(": ") +
                                   userFacingDescription(std::current_exception()));
        }
        if (!self || run.ending == RemovalRun::Ending::cancelled)
            break;
    }
    co_return run;
}

void TonwickModel::finishRemoval(const QList<TonwickReport>& removal, bool silent, const RemovalRun& run) {
    // Only a silent run puts its undeleted reports back. They join whatever was queued meanwhile:
    // if one of three was deleted before the stop, the other two IDs are added to the present
    // queue.
    if (run.ending == RemovalRun::Ending::cancelled && silent) {
        QSet<QString> queued = queuedRemovalIDs_;
        for (const TonwickReport& report : removal) {
            if (!run.removed.contains(report.id))
                queued.insert(report.id);
        }
        setQueuedRemovalIDs(std::move(queued));
    } else if (run.ending == RemovalRun::Ending::failed) {
        setIssue(QStringLiteral("Couldn’t remove the selected reports. ") +
                 userFacingDescription(run.failure));
    }
    // Reports whose files were deleted leave the list even after a cancelled run, so the list
    // matches what is on disk.
    removeReports(run.removed);
    setSelection(selection_ - run.removed);
    if (!silent)
        setStatus(reportCount(run.removed.size()) + QStringLiteral(" removed."));
    if (!run.failures.isEmpty())
        setIssue(reportCount(run.failures.size()) + QStringLiteral(" couldn’t be removed. ") +
                 run.failures.front());
}

} // namespace tonwick
