/*
 * Works through a list of tracks one at a time: each step yields a report, which is merged with an
 * earlier one of the same id, saved on the report file queue and then put into the model. A failed
 * track is noted and the batch goes on; a stop request ends the loop, and the summary still covers
 * what was saved. The model may disappear during any await, so it is tested after each one.
 * Progress comes back through relayProgress, which applies it later from the event loop.
 */
#include "library/BatchRunner.h"

#include "library/CountedNoun.h"
#include "library/ReportMerge.h"
#include "library/ReportRemoval.h"
#include "library/UserFacingDescription.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <QCoreApplication>
#include <QLocale>

#include <exception>
#include <utility>

namespace tonwick {

QCoro::Task<> BatchRunner::run(QList<TonwickModel::BatchItem> items, QString title, std::stop_token token) {
    const QPointer<TonwickModel> self(&model_);
    // Noted before the first save: only if nothing was selected at the start does the first saved
    // report become the selection.
    const bool selectionWasEmpty = model_.selection().isEmpty();
    qint64 saved = 0;
    QSet<QString> removed;
    QStringList failures;
    const qint64 total = items.size();

    for (qint64 index = 0; index < total; ++index) {
        if (token.stop_requested())
            break;
        // Removals queued during the batch are carried out between tracks, and their ids are kept
        // so that a later result cannot restore a removed report.
        if (!model_.queuedRemovalIDs().isEmpty()) {
            removed.unite(co_await model_.removal().removeQueuedReports(ReportRemoval::Mode::silent, token));
            if (!self)
                co_return;
        }
        const QString name = items[index].name;
        // The index doubles as the number of finished tracks: the third of 5 shows 2 finished.
        model_.setProgress(TonwickModel::Progress{title, name, index, total, 0});
        TonwickModel::ProgressCallback progress = [self, title, index, name](double fraction) {
            relayProgress(self, title, index, name, fraction);
        };

        std::exception_ptr failure;
        try {
            TonwickReport report = co_await items[index].step(std::move(progress), token);
            if (!self)
                co_return;
            throwIfCancelled(token);
            // The report was removed while its track was being worked on; saving it now would
            // bring it back.
            if (removed.contains(report.id) || model_.queuedRemovalIDs().contains(report.id))
                continue;
            for (const TonwickReport& earlier : model_.reports()) {
                if (earlier.id == report.id) {
                    report = mergeWithEarlierReport(std::move(report), earlier);
                    break;
                }
            }
            // Set before the save, so that the stored report carries the mark too.
            if (model_.automaticPublishingEnabled() && report.missingMeasurements().isEmpty() &&
                !report.isPrivate)
                report.awaitingAutomaticPublication = true;
            // The store and the report are copied into the work, which therefore touches nothing
            // of the model while it runs.
            auto work = [store = model_.store(), report](const BlockingAudioWork::Cancellation&) {
                store.save(report);
            };
            co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(work));
            if (!self)
                co_return;
            const QString id = report.id;
            // Reached only after the save succeeded, so a report that could not be written is not
            // put into the model.
            model_.upsertReport(std::move(report));
            if (selectionWasEmpty && saved == 0)
                model_.setSelection({id});
            ++saved;
        } catch (const CancellationError&) {
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // An error that arrives after a stop request is taken as part of stopping and is not
            // listed as a failed track.
            if (token.stop_requested())
                break;
            failures.push_back(name + QStringLiteral(": ") + userFacingDescription(failure));
        }
    }
    if (!self)
        co_return;
    summarize(saved, std::move(removed), std::move(failures), token);
}

// With 3 saved, 2 removed and a stop, the status reads "Analysis stopped. 3 reports saved. 2 local
// reports removed." Of several failures the issue gives the count and the text of the first.
void BatchRunner::summarize(qint64 saved, QSet<QString> removed, QStringList failures,
                            std::stop_token token) {
    QString text = QLocale().toString(saved) + ' ' + countedNoun(saved, "report", "reports") + " saved.";
    if (!removed.isEmpty()) {
        const qint64 count = removed.size();
        text +=
            ' ' + QString::number(count) + " local " + countedNoun(count, "report", "reports") + " removed.";
    }
    if (token.stop_requested())
        text.prepend(QStringLiteral("Analysis stopped. "));
    model_.setStatus(text);
    if (!failures.isEmpty()) {
        const qint64 count = failures.size();
        model_.setIssue(QLocale().toString(count) + ' ' + countedNoun(count, "track", "tracks") +
                        QStringLiteral(" couldn’t be analyzed. ") + failures.front());
    }
}

void BatchRunner::relayProgress(QPointer<TonwickModel> model, QString action, qint64 finished, QString item,
                                double fraction) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Posted to the application object, so the model pointer is tested and used on that object's
    // thread, whichever thread reported the progress.
    QMetaObject::invokeMethod(
        application,
        [model = std::move(model), action = std::move(action), finished, item = std::move(item), fraction] {
            if (!model || !model->progress())
                return;
            // Action, finished count and item together identify the track. An update from track 2
            // that arrives when track 3 is showing is dropped.
            const TonwickModel::Progress& current = *model->progress();
            if (current.action != action || current.finished != finished || current.item != item)
                return;
            TonwickModel::Progress next = current;
            // The bar does not move backwards: at 0.6, a late 0.4 leaves it at 0.6.
            if (current.fraction <= fraction)
                next.fraction = fraction;
            model->setProgress(std::move(next));
        },
        Qt::QueuedConnection);
}

} // namespace tonwick
