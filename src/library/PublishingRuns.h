#pragma once
// The model's publishing runs: the payloads of a run built once, sent in windows of 20 without the reports
// queued for removal, every accepted report saved with its public identifier; and automatic publishing,
// which starts a run over the complete reports waiting for publication and retries once after 60 seconds
// when a run fails for a reason a later attempt may overcome.

#include "library/TonwickModel.h"
#include "publishing/PublishingKeyStore.h"
#include "reports/PublishedInspection.h"
#include "reports/TonwickReport.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tonwick {

class PublishingRuns {
public:
    // The wait before automatic publishing tries again after a retryable failure.
    static constexpr std::chrono::milliseconds automaticRetryInterval{60000};

    // The sleeper waits for the retry.
    PublishingRuns(TonwickModel& model, TonwickModel::Sleeper sleeper);
    ~PublishingRuns();
    PublishingRuns(const PublishingRuns&) = delete;
    PublishingRuns& operator=(const PublishingRuns&) = delete;

    // Sends the reports with the key under the progress title, then says how many were published.
    QCoro::Task<> publish(QList<TonwickReport> reports, QString key, QString title, std::stop_token token);

    // Starts the automatic-publishing unit when it is on, no retry waits, the model is idle and a complete
    // report waits for publication.
    void startAutomaticPublishingIfNeeded();
    // Drops a waiting retry; automatic publishing was turned off.
    void cancelAutomaticRetry();

    // The key automatic publishing uses: the local item, else the synchronised one, both read without
    // interaction; never the earlier application's item. Blocks; callable from any thread.
    static std::optional<QString> readAutomaticPublishingKey(const PublishingKeyStore& keys);

private:
    // A report of a run with the payload made from it when the run began.
    struct Pair {
        TonwickReport report;
        PublishedInspection payload;
    };

    QCoro::Task<qint64> saveAcceptedReports(std::vector<Pair> batch, qint64 published);
    QCoro::Task<> publishAutomatically(QList<TonwickReport> reports, std::stop_token token);
    void scheduleAutomaticRetry();
    static QCoro::Task<> runAutomaticRetry(QPointer<TonwickModel> model, TonwickModel::Sleeper sleep,
                                           std::shared_ptr<TonwickModel::TaskHandle> retry);

    TonwickModel& model_;
    TonwickModel::Sleeper sleep_;
    std::shared_ptr<TonwickModel::TaskHandle> automaticRetry_;
};

} // namespace tonwick
