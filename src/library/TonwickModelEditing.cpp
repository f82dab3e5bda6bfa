// Saving edited track details as the "Saving details…" unit; the edited report loses its public identifier.

#include "library/TonwickModel.h"

#include "platform/work/WorkQueue.h"

#include <utility>

namespace tonwick {

TonwickModel::SaveOutcome TonwickModel::saveTrackDetails(TonwickReport report,
                                                         PublishedInspection::Metadata metadata) {
    if (metadata == report.metadata)
        return SaveOutcome::unchanged;
    if (isBusy())
        return SaveOutcome::busy;
    report.metadata = std::move(metadata);
    report.publicID.reset();
    startWork(QStringLiteral("Saving details…"), false,
              [this, report = std::move(report)](std::stop_token token) {
                  return saveEditedReport(report, std::move(token));
              });
    return SaveOutcome::started;
}

QCoro::Task<> TonwickModel::saveEditedReport(TonwickReport report, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    auto save = [store = store_, report](const BlockingAudioWork::Cancellation&) { store.save(report); };
    co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(save));
    if (!self)
        co_return;
    upsertReport(std::move(report));
    setStatus(QStringLiteral("Track details saved."));
}

} // namespace tonwick
