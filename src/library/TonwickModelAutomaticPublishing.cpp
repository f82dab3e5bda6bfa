// Automatic publishing: the trigger that starts a run over the complete reports waiting for publication,
// the key read off the GUI thread without interaction, and the one retry 60 seconds after a retryable
// failure.

#include "library/TonwickModel.h"

#include "platform/http/HttpError.h"
#include "platform/work/DetachedWork.h"
#include "platform/work/PostedStart.h"

#include <exception>
#include <utility>

namespace tonwick {
namespace {

// Failures that a later attempt may overcome: no network, too many requests, the service down, no key yet.
bool isRetryable(const std::exception_ptr& error) {
    // Rethrowing gives access to the type of a stored exception. The pointer must not be null;
    // publishAutomatically makes sure of that before it asks.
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

// The local key wins even when iCloud holds one too; the result is empty only when both reads give
// none. It is static and takes the key store as an argument, so it can run off the GUI thread
// without touching the model.
std::optional<QString> TonwickModel::readAutomaticPublishingKey(const PublishingKeyStore& keys) {
    if (std::optional<QString> local = keys.readLocalKey(false))
        return local;
    return keys.readICloudKey(false);
}

void TonwickModel::startAutomaticPublishingIfNeeded() {
    // A pending retry holds back the other triggers too, so that the next attempt waits out its
    // delay.
    if (!automaticPublishingEnabled_ || automaticPublishRetry_ || isBusy())
        return;
    QList<TonwickReport> waiting;
    for (const TonwickReport& report : publishableReports()) {
        if (report.awaitingAutomaticPublication == true)
            waiting.push_back(report);
    }
    if (waiting.isEmpty())
        return;
    startWork(QStringLiteral("Automatically publishing to Tonwick…"), true,
              [this, waiting = std::move(waiting)](std::stop_token token) {
                  return publishAutomatically(waiting, std::move(token));
              });
}

// Reads the key, publishes in batches, and sorts the failure afterwards: a cancellation passes on
// as such, a retryable failure schedules another attempt, and anything else is rethrown unchanged.
QCoro::Task<> TonwickModel::publishAutomatically(QList<TonwickReport> reports, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    std::exception_ptr failure;
    try {
        auto read = [keys = publishingKeys_] { return readAutomaticPublishingKey(keys); };
        std::optional<QString> key = co_await runDetached(std::move(read));
        if (!self)
            co_return;
        throwIfCancelled(token);
        // A missing key counts as retryable, so a key that is stored later is picked up by a
        // following attempt.
        if (!key)
            throw TonwickConnection::RetryablePublicationError(
                QStringLiteral("Waiting for an available Tonwick publishing key."));
        co_await publishInBatches(std::move(reports), std::move(*key),
                                  QStringLiteral("Automatically publishing to Tonwick"), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // This comes before the retry decision: a failure that arrives after the unit was cancelled
    // must not schedule a new attempt.
    throwIfCancelled(token);
    if (isRetryable(failure)) {
        scheduleAutomaticPublishRetry();
        throw UserFacingError(QStringLiteral("Automatic publishing will retry. ") +
                              userFacingDescription(failure));
    }
    std::rethrow_exception(failure);
}

void TonwickModel::scheduleAutomaticPublishRetry() {
    // The switch may have been turned off while the run was failing, and a second failure must not
    // add a second timer.
    if (!automaticPublishingEnabled_ || automaticPublishRetry_)
        return;
    auto retry = std::make_shared<TaskHandle>();
    // The handle is stored before the posted start, so the retry already counts as pending while
    // its coroutine has yet to begin.
    automaticPublishRetry_ = retry;
    startPosted(this, [model = QPointer<TonwickModel>(this), sleep = sleep_, retry] {
        return runAutomaticPublishRetry(model, sleep, retry);
    });
}

QCoro::Task<> TonwickModel::runAutomaticPublishRetry(QPointer<TonwickModel> model, Sleeper sleep,
                                                     std::shared_ptr<TaskHandle> retry) {
    try {
        co_await sleep(automaticPublishRetryInterval, retry->token());
    } catch (...) {
        co_return;
    }
    // Comparing the handles ties this timer to its own schedule: one that was replaced or cleared
    // during the sleep does nothing when it wakes.
    if (!model || model->automaticPublishRetry_ != retry)
        co_return;
    // Cleared first, because startAutomaticPublishingIfNeeded returns at once while a retry is
    // pending, and a later failure could not schedule the next one.
    model->automaticPublishRetry_.reset();
    model->startAutomaticPublishingIfNeeded();
}

} // namespace tonwick
