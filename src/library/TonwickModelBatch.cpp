// The one loop through which every analysis of tracks goes: one item at a time, each new report merged with
// the listed report of the same identity, saved and put into the list right after its analysis.

#include "library/TonwickModel.h"

#include "library/ReportMerge.h"
#include "library/UserFacingDescription.h"
#include "platform/work/WorkQueue.h"

#include <exception>

namespace tonwick {

// Works through the items in order and ends with a summary, also after a cancellation. A failing
// item is noted by name and the next one goes on; reports saved before a cancellation stay saved.
QCoro::Task<> TonwickModel::runAnalysisBatch(QList<BatchItem> items, QString title, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    // Read once, before the first item: a batch that began with a selection leaves it alone, and
    // otherwise only the first saved report is selected.
    const bool selectionWasEmpty = selection_.isEmpty();
    qint64 saved = 0;
    QSet<QString> removed;
    QStringList failures;
    const qint64 total = items.size();

    for (qint64 index = 0; index < total; ++index) {
        if (token.stop_requested())
            break;
        // Removals queued during the previous item are carried out between items, and their
        // identities are kept for the check after each analysis.
        if (!queuedRemovalIDs_.isEmpty()) {
            removed.unite(co_await removeQueuedReports(true, token));
            if (!self)
                co_return;
        }
        const QString name = items[index].name;
        // The index doubles as the count of finished items: the second of three items shows 1 of 3
        // with fraction 0.
        setProgress(Progress{title, name, index, total, 0});
        ProgressCallback progress = [self, title, index, name](double fraction) {
            relayProgress(self, title, index, name, fraction);
        };

        std::exception_ptr failure;
        try {
            TonwickReport report = co_await items[index].step(std::move(progress), token);
            if (!self)
                co_return;
            throwIfCancelled(token);
            // Removal wins over analysis: saving this report would bring back one that the user
            // has removed or queued for removal.
            if (removed.contains(report.id) || queuedRemovalIDs_.contains(report.id))
                continue;
            for (const TonwickReport& earlier : reports_) {
                if (earlier.id == report.id) {
                    report = mergeWithEarlierReport(std::move(report), earlier);
                    break;
                }
            }
            if (automaticPublishingEnabled_ && report.missingMeasurements().isEmpty() && !report.isPrivate)
                report.awaitingAutomaticPublication = true;
            // The work holds its own copy, as the report itself is moved into the list afterwards.
            // The list changes only once the save has succeeded.
            auto work = [store = store_, report](const BlockingAudioWork::Cancellation&) {
                store.save(report);
            };
            co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(work));
            if (!self)
                co_return;
            const QString id = report.id;
            upsertReport(std::move(report));
            if (selectionWasEmpty && saved == 0)
                setSelection({id});
            ++saved;
        } catch (const CancellationError&) {
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // After a stop, an error of another type is taken as a consequence of the stop and not
            // listed as a failure of the item.
            if (token.stop_requested())
                break;
            failures.push_back(name + QStringLiteral(": ") + userFacingDescription(failure));
        }
    }
    if (!self)
        co_return;
    summarizeBatch(saved, std::move(removed), std::move(failures), token);
}

} // namespace tonwick
