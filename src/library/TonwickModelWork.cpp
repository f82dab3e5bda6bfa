// Work units: the one entry that starts them, the body that turns their outcome into texts, and the end that
// starts queued removals and automatic publishing.

#include "library/TonwickModel.h"

#include "library/PublishingRuns.h"
#include "library/ReportRemoval.h"
#include "library/UserFacingDescription.h"
#include "platform/work/PostedStart.h"

#include <exception>
#include <utility>

namespace tonwick {
namespace {

// Rethrowing is how the type of a stored exception is found. The pointer must not be null.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// A request made while another unit is running is dropped, not queued. A new unit first clears the
// texts of its own kind: automatic publishing leaves the user's status and issue alone.
void TonwickModel::startWork(QString action, WorkKind kind, Operation operation) {
    if (isBusy())
        return;
    const bool automatic = kind == WorkKind::automaticPublishing;
    if (automatic) {
        setAutomaticPublishingIssue(std::nullopt);
    } else {
        setIssue(std::nullopt);
        setStatus(QString());
    }
    setProgress(Progress{std::move(action), QString(), 0, 0, 0});
    setPublishingAutomatically(automatic);
    auto task = std::make_shared<TaskHandle>();
    setWork(task);
    startPosted(this, [model = QPointer<TonwickModel>(this), kind, operation = std::move(operation), task] {
        runWork(model, kind, operation, task);
    });
}

// The operation is a parameter by value so that its captures live in this frame until the awaited
// task ends.
QCoro::Task<> TonwickModel::runWork(QPointer<TonwickModel> model, WorkKind kind, Operation operation,
                                    std::shared_ptr<TaskHandle> task) {
    const bool automatic = kind == WorkKind::automaticPublishing;
    std::exception_ptr failure;
    try {
        co_await operation(task->token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return;
    if (failure) {
        // Once the task is cancelled, whatever error it ends with counts as cancellation. An
        // operation that returns normally after a stop keeps the status it set itself, as a
        // removal does with its count.
        if (task->isCancelled() || isCancellation(failure)) {
            model->setStatus(automatic && !model->automaticPublishingEnabled_
                                 ? QStringLiteral("Automatic publishing paused.")
                                 : QStringLiteral("Canceled."));
        } else if (automatic) {
            model->setAutomaticPublishingIssue(userFacingDescription(failure));
        } else {
            model->setIssue(userFacingDescription(failure));
        }
    }
    model->finishWork(kind, task->isCancelled());
}

// Clears the unit's state before starting anything, because startWork refuses while the model is
// busy. Queued removals go first. An automatic run that ended without being cancelled doesn't
// trigger another, so a failing one can't repeat itself endlessly.
void TonwickModel::finishWork(WorkKind kind, bool cancelled) {
    setProgress(std::nullopt);
    setWork(nullptr);
    setPublishingAutomatically(false);
    if (!queuedRemovalIDs_.isEmpty())
        removal_->start();
    if (kind != WorkKind::automaticPublishing || cancelled)
        publishing_->startAutomaticPublishingIfNeeded();
}

} // namespace tonwick
