/*
 * Turns reports into payloads, sends them window by window and records every accepted report
 * locally before the next window goes out. Payloads are made once at the start, while the removal
 * queue is consulted anew for each window. Sending honours the stop token, but the saves that
 * follow an accepted window don't. Both coroutines hold a guarded pointer to the model and test it
 * after each suspension, because the model may be destroyed while they wait.
 */
#include "library/PublishingRuns.h"

#include "library/CountedNoun.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"
#include "publishing/MakePublishedInspection.h"
#include "publishing/SigningKey.h"

#include <QLocale>

#include <algorithm>
#include <exception>
#include <utility>

namespace tonwick {
namespace {

constexpr qsizetype publishingWindow = 20;

} // namespace

QCoro::Task<> PublishingRuns::publish(QList<TonwickReport> reports, QString key, QString title,
                                      std::stop_token token) {
    // model_ is a plain reference, so it may be used after a co_await only once this pointer has
    // been found non-null.
    const QPointer<TonwickModel> self(&model_);
    const SigningKey signingKey(key.toUtf8());
    std::vector<Pair> pairs;
    for (const TonwickReport& report : reports) {
        std::optional<PublishedInspection> payload = makePublishedInspection(
            report.id, report.source, report.metadata, report.measurement, signingKey);
        // Reports that yield no payload are left out of the run and of its total.
        if (payload)
            pairs.push_back({report, std::move(*payload)});
    }
    const auto total = static_cast<qsizetype>(pairs.size());
    model_.setProgress(TonwickModel::Progress{std::move(title), QString(), 0, total, 0});

    const TonwickConnection connection = model_.connection();
    qint64 published = 0;
    // With 45 payloads the windows cover the indices 0–19, 20–39 and 40–44; a stop request is
    // looked at before each.
    for (qsizetype start = 0; start < total; start += publishingWindow) {
        throwIfCancelled(token);
        std::vector<Pair> batch;
        std::vector<PublishedInspection> payloads;
        for (qsizetype index = start; index < std::min(start + publishingWindow, total); ++index) {
            const Pair& pair = pairs[static_cast<size_t>(index)];
            // Removals can be queued while an earlier window is being sent, which is why this is
            // tested here and not when the pairs are built.
            if (model_.queuedRemovalIDs().contains(pair.report.id))
                continue;
            batch.push_back(pair);
            payloads.push_back(pair.payload);
        }
        if (batch.empty())
            continue;
        // An exception from here ends the run with this window unsaved; the reports of earlier
        // windows are already stored with their identifiers.
        co_await connection.publish(std::move(payloads), key, token);
        if (!self)
            co_return;
        published = co_await saveAcceptedReports(std::move(batch), published);
        if (!self)
            co_return;
    }
    model_.setStatus(QLocale().toString(published) + ' ' + countedNoun(published, "report", "reports") +
                     QStringLiteral(" published to Tonwick."));
}

// The service has these reports now, so each one is saved with its identifier even when the unit is
// cancelled meanwhile or an earlier save failed: a report left without its identifier would be sent again.
// The first save error ends the run once every report has had its save.
QCoro::Task<qint64> PublishingRuns::saveAcceptedReports(std::vector<Pair> batch, qint64 published) {
    const QPointer<TonwickModel> self(&model_);
    std::exception_ptr firstFailure;
    for (Pair& pair : batch) {
        TonwickReport report = std::move(pair.report);
        report.publicID = pair.payload.id;
        report.awaitingAutomaticPublication.reset();
        auto save = [store = model_.store(), report](const BlockingAudioWork::Cancellation&) {
            store.save(report);
        };
        std::exception_ptr failure;
        try {
            // The default-constructed stop token can never be stopped, which shields the save from
            // cancellation of the run.
            co_await BlockingAudioWork::run(reportFilesQueue(), std::stop_token(), std::move(save));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return published;
        // A report whose save failed isn't counted and its list entry stays as it was; the loop
        // still goes on to the others.
        if (failure) {
            if (!firstFailure)
                firstFailure = failure;
            continue;
        }
        // The list changes only after the file is written, so it doesn't show an identifier that
        // the store lacks.
        model_.upsertReport(std::move(report));
        ++published;
        if (model_.progress()) {
            TonwickModel::Progress progress = *model_.progress();
            // Counts saved reports, not sent ones: skipped or failed reports leave this below the
            // total.
            progress.finished = published;
            model_.setProgress(std::move(progress));
        }
    }
    // Rethrowing skips the final status text in publish() and keeps further windows from being
    // sent.
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return published;
}

} // namespace tonwick
