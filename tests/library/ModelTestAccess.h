/*
 * Static forwarders that let a test call one step of a model's work units directly instead of
 * starting a whole unit. Arguments taken by value are moved on into the model. The ones that
 * return a QCoro task hand back the model's own coroutine, so the model has to stay alive until
 * that task has finished.
 */
#pragma once
// The private steps of the model's work units that tests drive directly.

#include "library/TonwickModel.h"
#include "support/ModelFixture.h"

#include <QCoroTask>

#include <memory>

namespace tonwick {

struct TonwickModelTestAccess {
    static void summarizeBatch(TonwickModel& model, qint64 saved, QSet<QString> removed, QStringList failures,
                               std::stop_token token) {
        model.summarizeBatch(saved, std::move(removed), std::move(failures), std::move(token));
    }
    static QCoro::Task<QSet<QString>> removeQueuedReports(TonwickModel& model, bool silent,
                                                          std::stop_token token) {
        return model.removeQueuedReports(silent, std::move(token));
    }
    // Clears only the loading flag and reads no catalogue.
    static void finishLoading(TonwickModel& model) { model.setLoading(false); }
    static void upsertReport(TonwickModel& model, TonwickReport report) {
        model.upsertReport(std::move(report));
    }
    static QCoro::Task<> runAnalysisBatch(TonwickModel& model, QList<TonwickModel::BatchItem> items,
                                          QString title, std::stop_token token) {
        return model.runAnalysisBatch(std::move(items), std::move(title), std::move(token));
    }
};

} // namespace tonwick
