/*
 * Takes the queued identities out of the model, records the affected rip-folder files as handled,
 * deletes the report files one by one and then updates the model in a single step. The stages pass
 * a Run value along instead of throwing, so that the final step also happens after a cancellation
 * or a failed store. Deletion begins only when the rip-folder state was stored or needed no
 * change; otherwise all report files stay. Each use of the model after a suspension is preceded by
 * a test that it still exists.
 */
#include "library/ReportRemoval.h"

#include "library/RipFolderMonitor.h"
#include "library/UserFacingDescription.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tonwick {
namespace {

// Adapts the removal to a unit without a result; the inner task is a by-value parameter and so
// lives in this coroutine's frame until it ends.
QCoro::Task<> discardRemoved(QCoro::Task<QSet<QString>> task) {
    co_await task;
}

QString reportCount(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" local report") : QStringLiteral(" local reports"));
}

// A report without a measuring time counts as the oldest, so it decides a stamp only when no dated
// report shares its file.
Timestamp measuredAt(const TonwickReport& report) {
    return report.measurement.measuredAt.value_or(Timestamp::distantPast());
}

} // namespace

void ReportRemoval::start() {
    model_.startWork(QStringLiteral("Removing local reports…"), TonwickModel::WorkKind::user,
                     [this](std::stop_token token) {
                         return discardRemoved(removeQueuedReports(Mode::shown, std::move(token)));
                     });
}

QCoro::Task<QSet<QString>> ReportRemoval::removeQueuedReports(Mode mode, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    QList<TonwickReport> removal;
    // The reports are copied before the first suspension, because the list and its indices may
    // change while files are being deleted.
    const ReportList& reports = model_.reports();
    for (const qsizetype index : reports.indicesOf(model_.queuedRemovalIDs()))
        removal.push_back(reports[index]);
    // Emptying the queue now separates this removal from the next: identities queued during the
    // waits below stay there for a later call. Identities without a listed report are dropped
    // here.
    model_.setQueuedRemovalIDs({});
    if (removal.isEmpty())
        co_return QSet<QString>();

    // The callee sorts its own copy, so deletion still follows the order collected above.
    Run run = co_await markRemovedRipsHandled(removal, token);
    if (!self)
        co_return QSet<QString>();
    if (run.ending == Run::Ending::completed) {
        run = co_await deleteReportFiles(removal, mode, std::move(run), token);
        if (!self)
            co_return run.removed;
    }
    finish(removal, mode, run);
    co_return run.removed;
}

QCoro::Task<ReportRemoval::Run> ReportRemoval::markRemovedRipsHandled(QList<TonwickReport> removal,
                                                                      std::stop_token token) {
    Run run;
    if (!model_.ripWatch())
        co_return run;
    RipFolderWatch watch = *model_.ripWatch();
    // The newest report of a rip-folder file decides the stamp recorded for it.
    std::stable_sort(removal.begin(), removal.end(), [](const TonwickReport& a, const TonwickReport& b) {
        return measuredAt(b) < measuredAt(a);
    });
    // Since the newest report comes first, the first one seen for a path wins: of two reports of
    // one file measured at 10:00 and 12:00, the stamp of the 12:00 report is recorded and the
    // other is skipped.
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
    // When nothing was marked anew the state file needn't be written, and the run goes on as
    // completed.
    if (watch == *model_.ripWatch())
        co_return run;
    try {
        co_await model_.ripMonitor().storeWatch(std::move(watch), token);
    } catch (const CancellationError&) {
        // Cancellation is returned as an ending, not thrown, so that finish() can still queue the
        // reports again in silent mode.
        run.ending = Run::Ending::cancelled;
    } catch (...) {
        run.ending = Run::Ending::failed;
        run.failure = std::current_exception();
    }
    co_return run;
}

QCoro::Task<ReportRemoval::Run> ReportRemoval::deleteReportFiles(QList<TonwickReport> removal, Mode mode,
                                                                 Run run, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    for (qsizetype index = 0; index < removal.size(); ++index) {
        const TonwickReport& report = removal[index];
        if (token.stop_requested()) {
            run.ending = Run::Ending::cancelled;
            break;
        }
        // The index equals the number of reports already dealt with, so three reports show 0, 1
        // and 2 of 3.
        if (mode == Mode::shown)
            model_.setProgress(TonwickModel::Progress{QStringLiteral("Removing local reports"),
                                                      report.metadata.title, index, removal.size(), 0});
        // The job owns copies of the store and the report, so it doesn't depend on the model while
        // it runs on the file queue.
        auto remove = [store = model_.store(), report](const BlockingAudioWork::Cancellation&) {
            store.remove(report);
        };
        try {
            co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(remove));
            run.removed.insert(report.id);
        } catch (const CancellationError&) {
            run.ending = Run::Ending::cancelled;
        } catch (...) {
            // One file that can't be deleted doesn't stop the others; its text is kept for the
            // closing issue.
            run.failures.push_back(report.metadata.title + QStringLiteral(": ") +
                                   userFacingDescription(std::current_exception()));
        }
        // Checked after the result is noted, so a file deleted just before the model went away
        // still appears in the returned set.
        if (!self || run.ending == Run::Ending::cancelled)
            break;
    }
    co_return run;
}

void ReportRemoval::finish(const QList<TonwickReport>& removal, Mode mode, const Run& run) {
    // The reports left over join whatever was queued meanwhile: if two of five were deleted before
    // the stop, three return to the queue, including any whose deletion failed.
    if (run.ending == Run::Ending::cancelled && mode == Mode::silent) {
        QSet<QString> queued = model_.queuedRemovalIDs();
        for (const TonwickReport& report : removal) {
            if (!run.removed.contains(report.id))
                queued.insert(report.id);
        }
        model_.setQueuedRemovalIDs(std::move(queued));
    } else if (run.ending == Run::Ending::failed) {
        model_.setIssue(QStringLiteral("Couldn’t remove the selected reports. ") +
                        userFacingDescription(run.failure));
    }
    // Only reports whose files are gone leave the list and the selection; the others remain
    // visible and selectable.
    model_.removeReports(run.removed);
    model_.setSelection(model_.selection() - run.removed);
    if (mode == Mode::shown)
        model_.setStatus(reportCount(run.removed.size()) + QStringLiteral(" removed."));
    // Deletion failures exist only when the state was stored, so this never overwrites the issue
    // set above for a failed store. The text gives the count and the first failure only.
    if (!run.failures.isEmpty())
        model_.setIssue(reportCount(run.failures.size()) + QStringLiteral(" couldn’t be removed. ") +
                        run.failures.front());
}

} // namespace tonwick
