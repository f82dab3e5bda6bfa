// The model's stored state with the notification rule, the derived values, the automatic-publishing switch
// and the operations its collaborators carry out.

#include "library/TonwickModel.h"

#include "library/BatchRunner.h"
#include "library/PublishingRuns.h"
#include "library/ReportRemoval.h"
#include "library/RipFolderMonitor.h"
#include "platform/Assign.h"
#include "platform/work/CancellableSleep.h"

#include <QSettings>

#include <utility>

namespace tonwick {
namespace {

constexpr auto automaticPublishingKey = "automaticPublishingEnabled";

// Builds a new settings object on each call. QSettings can't be copied or moved, so it has to be
// returned directly as a temporary.
QSettings userDefaults() {
    return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
}

} // namespace

TonwickModel::TonwickModel(std::shared_ptr<FileChooser> fileChooser, QObject* parent)
    : TonwickModel(ReportStorage::defaultStorage(), std::move(fileChooser), &sleepFor, TonwickConnection(),
                   PublishingKeyStore(), parent) {}

// The sleeper is copied for the rip monitor and moved into the publishing runs, so the monitor
// must be initialised first. The collaborators receive a reference to a model still under
// construction, so their constructors must not use its state.
TonwickModel::TonwickModel(ReportStorage store, std::shared_ptr<FileChooser> fileChooser, Sleeper sleeper,
                           TonwickConnection connection, PublishingKeyStore publishingKeys, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , connection_(std::move(connection))
    , publishingKeys_(std::move(publishingKeys))
    , automaticPublishingEnabled_(userDefaults().value(automaticPublishingKey, false).toBool())
    , fileChooser_(std::move(fileChooser))
    , batchRunner_(std::make_unique<BatchRunner>(*this))
    , removal_(std::make_unique<ReportRemoval>(*this))
    , ripMonitor_(std::make_unique<RipFolderMonitor>(*this, sleeper))
    , publishing_(std::make_unique<PublishingRuns>(*this, std::move(sleeper))) {}

// Defined here because the collaborators are held by unique pointers, which need the complete
// types to delete them.
TonwickModel::~TonwickModel() = default;

void TonwickModel::setReports(ReportList reports) {
    assign(this, reports_, std::move(reports), &TonwickModel::reportsChanged);
}

// Replaces the report with the same id in its place, or puts a new one at the front.
void TonwickModel::upsertReport(TonwickReport report) {
    // Only the replaced element can differ, so it alone decides whether the list changed.
    const qsizetype found = reports_.indexOf(report.id);
    if (found < 0) {
        reports_.prepend(std::move(report));
    } else {
        // Compared before the move, which leaves the passed report without usable content.
        const bool changed = !(reports_[found] == report);
        reports_.replace(found, std::move(report));
        if (!changed)
            return;
    }
    emit reportsChanged();
}

void TonwickModel::removeReports(const QSet<QString>& ids) {
    // Ids without a report are ignored, and no signal is sent when nothing was removed.
    if (reports_.remove(ids) > 0)
        emit reportsChanged();
}

void TonwickModel::setSelection(QSet<QString> selection) {
    assign(this, selection_, std::move(selection), &TonwickModel::selectionChanged);
}

void TonwickModel::setProgress(std::optional<Progress> progress) {
    assign(this, progress_, std::move(progress), &TonwickModel::progressChanged);
}

void TonwickModel::setStatus(QString status) {
    assign(this, status_, std::move(status), &TonwickModel::statusChanged);
}

void TonwickModel::setQueuedRemovalIDs(QSet<QString> ids) {
    assign(this, queuedRemovalIDs_, std::move(ids), &TonwickModel::queuedRemovalIDsChanged);
}

void TonwickModel::setIssue(std::optional<QString> issue) {
    assign(this, issue_, std::move(issue), &TonwickModel::issueChanged);
}

void TonwickModel::setLoading(bool loading) {
    assign(this, loading_, loading, &TonwickModel::loadingChanged);
}

void TonwickModel::setLoaded(bool loaded) {
    assign(this, loaded_, loaded, &TonwickModel::loadedChanged);
}

void TonwickModel::setWork(std::shared_ptr<TaskHandle> work) {
    assign(this, work_, std::move(work), &TonwickModel::workChanged);
}

void TonwickModel::setPublishingAutomatically(bool automatic) {
    assign(this, publishingAutomatically_, automatic, &TonwickModel::publishingAutomaticallyChanged);
}

void TonwickModel::setAutomaticPublishingIssue(std::optional<QString> issue) {
    assign(this, automaticPublishingIssue_, std::move(issue), &TonwickModel::automaticPublishingIssueChanged);
}

// Changes only what the model holds. Writing the state file and restarting the scans are left to
// the rip monitor.
void TonwickModel::setRipWatch(std::optional<RipFolderWatch> watch) {
    assign(this, ripWatch_, std::move(watch), &TonwickModel::ripWatchChanged);
}

void TonwickModel::setRipWatchIssue(std::optional<QString> issue) {
    assign(this, ripWatchIssue_, std::move(issue), &TonwickModel::ripWatchIssueChanged);
}

void TonwickModel::setAutomaticPublishingEnabled(bool enabled) {
    // Setting the value it already has ends here, so settings aren't rewritten and publishing
    // isn't started or cancelled again.
    if (!assign(this, automaticPublishingEnabled_, enabled, &TonwickModel::automaticPublishingEnabledChanged))
        return;
    userDefaults().setValue(automaticPublishingKey, enabled);
    if (enabled) {
        publishing_->startAutomaticPublishingIfNeeded();
        return;
    }
    publishing_->cancelAutomaticRetry();
    setAutomaticPublishingIssue(std::nullopt);
    // The running work is cancelled only while it is automatic publishing; a unit of another kind
    // goes on.
    if (publishingAutomatically_ && work_)
        work_->cancel();
}

std::optional<TonwickReport> TonwickModel::selectedReport() const {
    // Several selected reports give none, just like an empty selection. A selected id can also
    // outlast its report, which the lookup below covers.
    if (selection_.size() != 1)
        return std::nullopt;
    const qsizetype found = reports_.indexOf(*selection_.begin());
    if (found < 0)
        return std::nullopt;
    return reports_[found];
}

// Busy means that progress is shown or the library is loading; work_ alone doesn't count. The rip
// monitor skips its scan while this is true.
bool TonwickModel::isBusy() const {
    return progress_ ? true : loading_;
}

// Collects, in library order, the reports that lack no measurement, aren't private and have no
// public id yet.
QList<TonwickReport> TonwickModel::publishableReports() const {
    QList<TonwickReport> publishable;
    for (const TonwickReport& report : reports_) {
        if (report.missingMeasurements().isEmpty() && !report.isPrivate && !report.publicID)
            publishable.push_back(report);
    }
    return publishable;
}

// Adds to the ids already queued and drops those without a report. With a queued and b and x
// requested, where x is unknown, the queue becomes a and b.
void TonwickModel::queueRemoval(QSet<QString> ids) {
    QSet<QString> queued = queuedRemovalIDs_;
    for (const qsizetype index : reports_.indicesOf(ids))
        queued.insert(reports_[index].id);
    setQueuedRemovalIDs(std::move(queued));
    // Tests the whole queue, not just the additions, so start is also called when earlier ids are
    // still waiting and must cope with repeated calls.
    if (!queuedRemovalIDs_.isEmpty())
        removal_->start();
}

void TonwickModel::setRipMonitoringEnabled(bool enabled) {
    ripMonitor_->setEnabled(enabled);
}

void TonwickModel::chooseRipFolder() {
    ripMonitor_->chooseFolder(*fileChooser_);
}

// Not a coroutine itself: it moves its arguments on and returns the task of the publishing runs,
// so errors and cancellation reach the caller through that task.
QCoro::Task<> TonwickModel::publishReports(QList<TonwickReport> reports, QString key, std::stop_token token) {
    return publishing_->publish(std::move(reports), std::move(key), QStringLiteral("Publishing to Tonwick"),
                                std::move(token));
}

} // namespace tonwick
