/*
 * Runs two asynchronous jobs around the report lists: the search for a stored key and the check of
 * a typed one. loadSavedKey or a new ready list leads to startKeySearch, whose coroutine fills
 * savedKey_ or keyIssue_ and ends checkingKey_. primaryAction then passes savedKey_ straight to
 * the publish action, or starts connectAndPublish, which authorizes the typed key, saves it and
 * passes it on. Both coroutines are static and hold the object through a QPointer, which they test
 * after a wait before touching a field. connecting_ is both the busy flag and the identity of the
 * running check.
 */
#include "interface/publishing/PublishingReviewState.h"

#include "library/UserFacingDescription.h"
#include "platform/work/Cancellation.h"
#include "platform/work/DetachedWork.h"
#include "platform/work/PostedStart.h"
#include "publishing/LoadStoredKey.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tonwick {

PublishingReviewState::PublishingReviewState(QList<TonwickReport> reports, QList<TonwickReport> ready,
                                             Setup setup, QObject* parent)
    : QObject(parent)
    , reports_(std::move(reports))
    , ready_(std::move(ready))
    , openReport_(std::move(setup.openReport))
    , publish_(std::move(setup.publish))
    , keys_(std::move(setup.keys))
    , connection_(std::move(setup.connection)) {}

// Destroying a stop source does not request a stop, so both are asked here; the coroutines hold
// their own tokens and can outlive the object.
PublishingReviewState::~PublishingReviewState() {
    search_.request_stop();
    if (connecting_)
        connecting_->request_stop();
}

void PublishingReviewState::setReports(QList<TonwickReport> reports, QList<TonwickReport> ready) {
    if (reports == reports_ && ready == ready_)
        return;
    // The new ready_ must be in place before startKeySearch, which does nothing while ready_ is
    // empty.
    reports_ = std::move(reports);
    ready_ = std::move(ready);
    // A report that became ready while the open sheet had nothing to look for a key for.
    if (shown_)
        startKeySearch();
    emit changed();
}

void PublishingReviewState::setShowsIncomplete(bool incomplete) {
    if (incomplete == showsIncomplete_)
        return;
    showsIncomplete_ = incomplete;
    emit changed();
}

void PublishingReviewState::setEnteredKey(QString text) {
    if (text == enteredKey_)
        return;
    enteredKey_ = std::move(text);
    emit changed();
}

QList<TonwickReport> PublishingReviewState::incompleteReports() const {
    QList<TonwickReport> incomplete;
    for (const TonwickReport& report : reports_) {
        if (!report.isPrivate && !report.publicID && !report.missingMeasurements().isEmpty())
            incomplete.push_back(report);
    }
    return incomplete;
}

qsizetype PublishingReviewState::localOnlyCount() const {
    return std::count_if(reports_.begin(), reports_.end(),
                         [](const TonwickReport& report) { return report.isPrivate; });
}

// A private report with a public ID counts in localOnlyCount and not here, so no report is in both
// counts.
qsizetype PublishingReviewState::alreadyPublishedCount() const {
    return std::count_if(reports_.begin(), reports_.end(), [](const TonwickReport& report) {
        return !report.isPrivate && report.publicID.has_value();
    });
}

// While the search runs, the title assumes a stored key: with three ready reports it reads
// "Publish 3 Reports", and becomes "Connect & Publish" if the search ends without one.
QString PublishingReviewState::primaryActionTitle() const {
    if (!ready_.isEmpty() && !checkingKey_ && !savedKey_)
        return QStringLiteral("Connect & Publish");
    if (ready_.size() == 1)
        return QStringLiteral("Publish 1 Report");
    return QStringLiteral("Publish %1 Reports").arg(ready_.size());
}

// Typed spaces alone trim to nothing and do not enable publishing.
bool PublishingReviewState::canPublish() const {
    return !ready_.isEmpty() && !checkingKey_ && !connecting_ &&
           (savedKey_ || !enteredKey_.trimmed().isEmpty());
}

bool PublishingReviewState::showsKeyField() const {
    return !ready_.isEmpty() && !checkingKey_ && !savedKey_;
}

bool PublishingReviewState::showsActivity() const {
    return !ready_.isEmpty() && (checkingKey_ || connecting_);
}

void PublishingReviewState::loadSavedKey() {
    shown_ = true;
    startKeySearch();
}

void PublishingReviewState::startKeySearch() {
    if (searchStarted_ || ready_.isEmpty())
        return;
    // Set before the work is posted, so a further loadSavedKey or setReports does not start a
    // second search.
    searchStarted_ = true;
    startPosted(this,
                [self = QPointer<PublishingReviewState>(this), keys = keys_, connection = connection_,
                 token = search_.get_token()] { return searchStoredKey(self, keys, connection, token); });
}

QCoro::Task<> PublishingReviewState::searchStoredKey(QPointer<PublishingReviewState> self,
                                                     PublishingKeyStore keys, TonwickConnection connection,
                                                     std::stop_token token) {
    std::optional<QString> found;
    std::exception_ptr failure;
    try {
        KeyReader stored = [keys] { return keys.readStoredKey(); };
        KeyReader legacy = [keys] { return keys.readLegacyPublishingKey(); };
        found =
            co_await loadStoredKey(std::move(stored), std::move(legacy), std::move(connection), token, keys);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A search that finds nothing leaves savedKey_ empty without an issue, and the key field
    // appears. A failure has the same effect but also shows its text, unless the search was
    // cancelled.
    if (!failure)
        self->savedKey_ = std::move(found);
    else if (!token.stop_requested())
        self->keyIssue_ = userFacingDescription(failure);
    self->checkingKey_ = false;
    emit self->changed();
}

void PublishingReviewState::primaryAction() {
    if (!canPublish())
        return;
    if (savedKey_) {
        // Nothing may touch the object after this call, since the publish action may release it.
        publish_(*savedKey_);
        return;
    }
    keyIssue_.reset();
    // Each attempt gets its own source, because a stopped one cannot be used again and the pointer
    // tells this check from a later one.
    auto attempt = std::make_shared<std::stop_source>();
    connecting_ = attempt;
    emit changed();
    startPosted(this, [self = QPointer<PublishingReviewState>(this), text = enteredKey_, attempt] {
        return connectAndPublish(self, text, attempt);
    });
}

QCoro::Task<> PublishingReviewState::connectAndPublish(QPointer<PublishingReviewState> self, QString text,
                                                       std::shared_ptr<std::stop_source> attempt) {
    if (!self)
        co_return;
    const std::stop_token token = attempt->get_token();
    const TonwickConnection connection = self->connection_;
    const PublishingKeyStore keys = self->keys_;
    const QString key = text.trimmed().toLower();
    std::exception_ptr failure;
    try {
        // The key is saved after authorize has returned, so a key it throws on is not stored. The
        // first cancellation test keeps a closed sheet from saving, the second from publishing.
        co_await connection.authorize(key, token);
        throwIfCancelled(token);
        auto save = [keys, key] { keys.saveKey(key); };
        co_await runDetached(std::move(save));
        throwIfCancelled(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // sheetClosed resets connecting_ and a new check stores another pointer there, so an outdated
    // attempt ends here without clearing the newer one's state.
    if (!self || self->connecting_ != attempt)
        co_return;
    if (!failure) {
        // connecting_ stays set until the publish action has returned, so canPublish refuses a
        // second start from within it.
        self->enteredKey_.clear();
        // The presenter may close the sheet and let this state go.
        self->publish_(key);
        if (!self)
            co_return;
    } else if (!token.stop_requested()) {
        self->keyIssue_ = userFacingDescription(failure);
    }
    self->connecting_.reset();
    emit self->changed();
}

void PublishingReviewState::openReport(const TonwickReport& report) const {
    openReport_(report);
}

void PublishingReviewState::sheetClosed() {
    shown_ = false;
    search_.request_stop();
    if (!connecting_)
        return;
    connecting_->request_stop();
    // The cancelled coroutine no longer finds its pointer here and returns early, so the busy
    // state has to end and be announced at this point.
    connecting_.reset();
    emit changed();
}

} // namespace tonwick
