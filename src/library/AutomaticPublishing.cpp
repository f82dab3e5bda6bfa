// Automatic publishing: the trigger that starts a run over the complete reports waiting for publication,
// the key read off the GUI thread without interaction, and the one retry 60 seconds after a retryable
// failure.

#include "library/PublishingRuns.h"

#include "library/UserFacingDescription.h"
#include "platform/http/HttpError.h"
#include "platform/work/DetachedWork.h"
#include "platform/work/PostedStart.h"

#include <exception>
#include <utility>

namespace tonwick {
namespace {

// Failures that a later attempt may overcome: no network, too many requests, the service down, no key yet.
bool isRetryable(const std::exception_ptr& error) {
    // Rethrowing is how the type of a stored exception is tested; the pointer must not be null. A
    // cancellation ends in the last handler and counts as not retryable.
    try {
        std::rethrow_exception(error);
    } catch (const URLError&) {
        return true;
    } catch (const TonwickConnection::RetryablePublicationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PublishingRuns::PublishingRuns(TonwickModel& model, TonwickModel::Sleeper sleeper)
    : model_(model)
    , sleep_(std::move(sleeper)) {}

PublishingRuns::~PublishingRuns() {
    cancelAutomaticRetry();
}

// The local key wins; the iCloud item is read only when there is no local one.
std::optional<QString> PublishingRuns::readAutomaticPublishingKey(const PublishingKeyStore& keys) {
    if (std::optional<QString> local = keys.readLocalKey(false))
        return local;
    return keys.readICloudKey(false);
}

// While a retry is pending a trigger does nothing. The retry comes back through here and gathers
// the waiting reports afresh, so those added in the meantime are included.
void PublishingRuns::startAutomaticPublishingIfNeeded() {
    if (!model_.automaticPublishingEnabled() || automaticRetry_ || model_.isBusy())
        return;
    QList<TonwickReport> waiting;
    for (const TonwickReport& report : model_.publishableReports()) {
        if (report.awaitingAutomaticPublication == true)
            waiting.push_back(report);
    }
    if (waiting.isEmpty())
        return;
    model_.startWork(QStringLiteral("Automatically publishing to Tonwick…"),
                     TonwickModel::WorkKind::automaticPublishing,
                     [this, waiting = std::move(waiting)](std::stop_token token) {
                         return publishAutomatically(waiting, std::move(token));
                     });
}

// Dropping the handle matters as much as cancelling: a retry whose sleep has already ended then
// finds that it is no longer the current one and stops.
void PublishingRuns::cancelAutomaticRetry() {
    if (automaticRetry_) {
        automaticRetry_->cancel();
        automaticRetry_.reset();
    }
}

QCoro::Task<> PublishingRuns::publishAutomatically(QList<TonwickReport> reports, std::stop_token token) {
    // The model can be destroyed during an await, so this pointer is tested before any member is
    // used again.
    const QPointer<TonwickModel> self(&model_);
    std::exception_ptr failure;
    try {
        // The lambda holds its own copy of the key store object, so the detached read does not
        // reach into the model.
        auto read = [keys = model_.publishingKeys()] { return readAutomaticPublishingKey(keys); };
        std::optional<QString> key = co_await runDetached(std::move(read));
        if (!self)
            co_return;
        throwIfCancelled(token);
        // A missing key is thrown as a retryable failure, so it takes the same path below as a
        // failed publication.
        if (!key)
            throw TonwickConnection::RetryablePublicationError(
                QStringLiteral("Waiting for an available Tonwick publishing key."));
        co_await publish(std::move(reports), std::move(*key),
                         QStringLiteral("Automatically publishing to Tonwick"), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // A stopped run ends as cancelled even if it also failed: it schedules no retry and does not
    // report the failure.
    throwIfCancelled(token);
    if (isRetryable(failure)) {
        scheduleAutomaticRetry();
        throw UserFacingError(QStringLiteral("Automatic publishing will retry. ") +
                              userFacingDescription(failure));
    }
    std::rethrow_exception(failure);
}

void PublishingRuns::scheduleAutomaticRetry() {
    if (!model_.automaticPublishingEnabled() || automaticRetry_)
        return;
    // The shared handle is both the means to cancel this retry and its identity. It is stored
    // before the task is started, and the task captures copies instead of this object.
    auto retry = std::make_shared<TonwickModel::TaskHandle>();
    automaticRetry_ = retry;
    startPosted(&model_, [model = QPointer<TonwickModel>(&model_), sleep = sleep_, retry] {
        return runAutomaticRetry(model, sleep, retry);
    });
}

QCoro::Task<> PublishingRuns::runAutomaticRetry(QPointer<TonwickModel> model, TonwickModel::Sleeper sleep,
                                                std::shared_ptr<TonwickModel::TaskHandle> retry) {
    try {
        co_await sleep(automaticRetryInterval, retry->token());
    } catch (...) {
        co_return;
    }
    if (!model)
        co_return;
    PublishingRuns& runs = model->publishing();
    // If retry A was cancelled and B scheduled since, A finds B's handle here and leaves it alone.
    if (runs.automaticRetry_ != retry)
        co_return;
    // Cleared first, because the start below returns at once while a retry is set. It also lets
    // the new run schedule another retry if it fails in turn.
    runs.automaticRetry_.reset();
    runs.startAutomaticPublishingIfNeeded();
}

} // namespace tonwick
