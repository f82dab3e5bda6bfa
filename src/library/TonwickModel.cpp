// The model's stored state with the notification rule, the derived values and the automatic-publishing
// switch.

#include "library/TonwickModel.h"

#include "platform/CancellableSleep.h"

#include <QSettings>

#include <utility>

namespace tonwick {
namespace {

constexpr auto automaticPublishingKey = "automaticPublishingEnabled";

QSettings userDefaults() {
    return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
}

// Stores the value and reports whether it differs from the one held before.
template <typename T> bool assign(T& stored, T value) {
    if (stored == value)
        return false;
    stored = std::move(value);
    return true;
}

} // namespace

TonwickModel::TonwickModel(std::shared_ptr<FileChooser> fileChooser, QObject* parent)
    : TonwickModel(ReportStorage::defaultStorage(), std::move(fileChooser), &sleepFor, parent) {}

TonwickModel::TonwickModel(ReportStorage store, std::shared_ptr<FileChooser> fileChooser, Sleeper sleeper,
                           QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , automaticPublishingEnabled_(userDefaults().value(automaticPublishingKey, false).toBool())
    , fileChooser_(std::move(fileChooser))
    , sleep_(std::move(sleeper)) {}

TonwickModel::~TonwickModel() {
    if (ripMonitor_)
        ripMonitor_->cancel();
}

void TonwickModel::setReports(QList<TonwickReport> reports) {
    if (assign(reports_, std::move(reports)))
        emit reportsChanged();
}

void TonwickModel::setSelection(QSet<QString> selection) {
    if (assign(selection_, std::move(selection)))
        emit selectionChanged();
}

void TonwickModel::setProgress(std::optional<Progress> progress) {
    if (assign(progress_, std::move(progress)))
        emit progressChanged();
}

void TonwickModel::setStatus(QString status) {
    if (assign(status_, std::move(status)))
        emit statusChanged();
}

void TonwickModel::setQueuedRemovalIDs(QSet<QString> ids) {
    if (assign(queuedRemovalIDs_, std::move(ids)))
        emit queuedRemovalIDsChanged();
}

void TonwickModel::setIssue(std::optional<QString> issue) {
    if (assign(issue_, std::move(issue)))
        emit issueChanged();
}

void TonwickModel::setLoading(bool loading) {
    if (assign(loading_, loading))
        emit loadingChanged();
}

void TonwickModel::setLoaded(bool loaded) {
    if (assign(loaded_, loaded))
        emit loadedChanged();
}

void TonwickModel::setWork(std::shared_ptr<TaskHandle> work) {
    if (assign(work_, std::move(work)))
        emit workChanged();
}

void TonwickModel::setPublishingAutomatically(bool automatic) {
    if (assign(publishingAutomatically_, automatic))
        emit publishingAutomaticallyChanged();
}

void TonwickModel::setAutomaticPublishingIssue(std::optional<QString> issue) {
    if (assign(automaticPublishingIssue_, std::move(issue)))
        emit automaticPublishingIssueChanged();
}

void TonwickModel::setRipWatch(std::optional<RipFolderWatch> watch) {
    if (assign(ripWatch_, std::move(watch)))
        emit ripWatchChanged();
}

void TonwickModel::setRipWatchIssue(std::optional<QString> issue) {
    if (assign(ripWatchIssue_, std::move(issue)))
        emit ripWatchIssueChanged();
}

void TonwickModel::setAutomaticPublishingEnabled(bool enabled) {
    if (automaticPublishingEnabled_ == enabled)
        return;
    automaticPublishingEnabled_ = enabled;
    emit automaticPublishingEnabledChanged();
    userDefaults().setValue(automaticPublishingKey, enabled);
    if (enabled) {
        startAutomaticPublishingIfNeeded();
        return;
    }
    setAutomaticPublishingIssue(std::nullopt);
    if (publishingAutomatically_ && work_)
        work_->cancel();
}

void TonwickModel::startAutomaticPublishingIfNeeded() {}

std::optional<TonwickReport> TonwickModel::selectedReport() const {
    if (selection_.size() != 1)
        return std::nullopt;
    const QString& id = *selection_.begin();
    for (const TonwickReport& report : reports_) {
        if (report.id == id)
            return report;
    }
    return std::nullopt;
}

bool TonwickModel::isBusy() const {
    return progress_ ? true : loading_;
}

QList<TonwickReport> TonwickModel::publishableReports() const {
    QList<TonwickReport> publishable;
    for (const TonwickReport& report : reports_) {
        if (report.missingMeasurements().isEmpty() && !report.isPrivate && !report.publicID)
            publishable.push_back(report);
    }
    return publishable;
}

QUrl TonwickModel::ripFolderStateFile() const {
    return tonwick::ripFolderStateFile(store_.directory);
}

} // namespace tonwick
