// Saving edited track details as the "Saving details…" unit; the edited report loses its public identifier.

#include "library/TonwickModel.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <utility>

namespace tonwick {
namespace {

// Writes the file first and updates the list second. If the save throws, the list keeps the
// earlier report and the unit ends with the error.
QCoro::Task<> saveEditedReport(TonwickModel* model, TonwickReport report, std::stop_token token) {
    const QPointer<TonwickModel> self(model);
    auto save = [store = model->store(), report](const BlockingAudioWork::Cancellation&) {
        store.save(report);
    };
    co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(save));
    if (!self)
        co_return;
    model->upsertReport(std::move(report));
    model->setStatus(QStringLiteral("Track details saved."));
}

} // namespace

TonwickModel::SaveOutcome TonwickModel::saveTrackDetails(TonwickReport report,
                                                         PublishedInspection::Metadata metadata) {
    // Compared before the busy check, so an edit without changes is reported as unchanged even
    // while another unit runs.
    if (metadata == report.metadata)
        return SaveOutcome::unchanged;
    // startWork would decline silently; checking here lets the caller learn that the edit was not
    // taken.
    if (isBusy())
        return SaveOutcome::busy;
    report.metadata = std::move(metadata);
    // Only this copy loses the identifier; the listed report keeps its own until the save
    // succeeds.
    report.publicID.reset();
    startWork(QStringLiteral("Saving details…"), WorkKind::user,
              [this, report = std::move(report)](std::stop_token token) {
                  return saveEditedReport(this, report, std::move(token));
              });
    return SaveOutcome::started;
}

} // namespace tonwick
