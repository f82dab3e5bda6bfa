#pragma once
// The one library model of the application: the reports, the selection, the one running work unit with its
// progress and texts, the rip-folder watch and the automatic-publishing switch. It lives on the GUI thread;
// every observed property emits its change signal only when it is assigned a different value. The batch
// runner, the report removal, the rip-folder monitor and the publishing runs do their share of the work
// units; the model owns them.

#include "cd/AudioCDMetadata.h"
#include "cd/InspectorDiscSource.h"
#include "library/FileChooser.h"
#include "library/RipFolderWatch.h"
#include "platform/work/CancellableSleep.h"
#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"
#include "reports/ReportList.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tonwick {

class BatchRunner;
class PublishingRuns;
class ReportRemoval;
class RipFolderMonitor;

class TonwickModel final : public QObject {
    Q_OBJECT

public:
    // The state of the running work unit that the status area shows.
    struct Progress {
        QString action;
        QString item;
        qint64 finished = 0;
        qint64 total = 0;
        double fraction = 0;

        bool operator==(const Progress&) const = default;
    };

    // A running task: cancelling it stops the token the task was started with. GUI thread only.
    class TaskHandle {
    public:
        void cancel() { stopSource_.request_stop(); }
        bool isCancelled() const { return stopSource_.stop_requested(); }
        std::stop_token token() const { return stopSource_.get_token(); }

    private:
        std::stop_source stopSource_;
    };

    using Sleeper = tonwick::Sleeper;
    // The body of a work unit; the token is stopped when the unit is cancelled.
    using Operation = std::function<QCoro::Task<>(std::stop_token)>;
    // Progress of one batch item, 0 to 1; callable from any thread.
    using ProgressCallback = std::function<void(double)>;

    // One item of an analysis batch: its shown name and the step that makes its report.
    struct BatchItem {
        QString name;
        std::function<QCoro::Task<TonwickReport>(ProgressCallback, std::stop_token)> step;
    };

    // Which texts a work unit's outcome goes to: a user's unit shows its issue and clears the status when it
    // starts; automatic publishing keeps both and shows its failures as the automatic-publishing issue.
    enum class WorkKind { user, automaticPublishing };

    // What became of an edit handed to saveTrackDetails.
    enum class SaveOutcome {
        started,   // the "Saving details…" unit runs; its outcome shows as status or issue
        unchanged, // the edited details equal the report's: nothing to save
        busy,      // another unit runs or the library is loading: nothing was saved, keep the edit
    };

    // The default report storage, the system's sleep and the given open panels.
    explicit TonwickModel(std::shared_ptr<FileChooser> fileChooser, QObject* parent = nullptr);
    // The connection is the catalogue service's client for every publishing run; automatic publishing reads
    // its key from the publishing keys. The sleeper serves the rip monitor and the publishing retry.
    TonwickModel(ReportStorage store, std::shared_ptr<FileChooser> fileChooser, Sleeper sleeper,
                 TonwickConnection connection = TonwickConnection(),
                 PublishingKeyStore publishingKeys = PublishingKeyStore(), QObject* parent = nullptr);
    ~TonwickModel() override;

    // Observed state.
    const ReportList& reports() const { return reports_; }
    const QSet<QString>& selection() const { return selection_; }
    const std::optional<Progress>& progress() const { return progress_; }
    const QString& status() const { return status_; }
    const QSet<QString>& queuedRemovalIDs() const { return queuedRemovalIDs_; }
    const std::optional<QString>& issue() const { return issue_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    // The running unit's task; absent when idle.
    const std::shared_ptr<TaskHandle>& work() const { return work_; }
    bool automaticPublishingEnabled() const { return automaticPublishingEnabled_; }
    bool publishingAutomatically() const { return publishingAutomatically_; }
    const std::optional<QString>& automaticPublishingIssue() const { return automaticPublishingIssue_; }
    const std::optional<RipFolderWatch>& ripWatch() const { return ripWatch_; }
    const std::optional<QString>& ripWatchIssue() const { return ripWatchIssue_; }
    const ReportStorage& store() const { return store_; }
    const TonwickConnection& connection() const { return connection_; }
    // Where the publishing key is kept; the publishing views use the same store.
    const PublishingKeyStore& publishingKeys() const { return publishingKeys_; }

    // What the views write.
    void setSelection(QSet<QString> selection);
    void setIssue(std::optional<QString> issue);
    void setAutomaticPublishingIssue(std::optional<QString> issue);
    // Stores the switch in the settings; on, starts automatic publishing when due; off, stops it.
    void setAutomaticPublishingEnabled(bool enabled);

    // What the work units write, here and in the collaborators.
    void setProgress(std::optional<Progress> progress);
    void setStatus(QString status);
    void setQueuedRemovalIDs(QSet<QString> ids);
    void setRipWatch(std::optional<RipFolderWatch> watch);
    void setRipWatchIssue(std::optional<QString> issue);
    // Replaces the report of its identity or adds it first; the list changes only when the report differs.
    void upsertReport(TonwickReport report);
    // The same rule for reports leaving the list.
    void removeReports(const QSet<QString>& ids);

    // Derived values.
    std::optional<TonwickReport> selectedReport() const;
    bool isBusy() const;
    QList<TonwickReport> publishableReports() const;

    // Reads the stored reports and the rip-folder state once per model; later calls return at once.
    QCoro::Task<> load();

    // Starts a work unit unless the model is busy; the operation begins on a later turn of the event loop.
    void startWork(QString action, WorkKind kind, Operation operation);

    void chooseFilesToAnalyze();
    void analyzeFiles(QList<QUrl> urls);
    // Analyses the readable tracks of the disc, titled by the edition when one is given.
    void analyzeDisc(InspectorDiscSource disc, std::optional<AudioCDMetadata> edition);
    void reanalyze(TonwickReport report, std::optional<QUrl> file);
    void chooseOriginalFile(TonwickReport report);
    SaveOutcome saveTrackDetails(TonwickReport report, PublishedInspection::Metadata metadata);
    void queueRemoval(QSet<QString> ids);
    void setRipMonitoringEnabled(bool enabled);
    void chooseRipFolder();
    // The operation of the manual publishing unit: sends the reports with the key, 20 per request.
    QCoro::Task<> publishReports(QList<TonwickReport> reports, QString key, std::stop_token token);

    // The collaborators the model owns; each lives as long as the model.
    BatchRunner& batchRunner() { return *batchRunner_; }
    ReportRemoval& removal() { return *removal_; }
    RipFolderMonitor& ripMonitor() { return *ripMonitor_; }
    PublishingRuns& publishing() { return *publishing_; }

signals:
    void reportsChanged();
    void selectionChanged();
    void progressChanged();
    void statusChanged();
    void queuedRemovalIDsChanged();
    void issueChanged();
    void loadingChanged();
    void loadedChanged();
    void workChanged();
    void automaticPublishingEnabledChanged();
    void publishingAutomaticallyChanged();
    void automaticPublishingIssueChanged();
    void ripWatchChanged();
    void ripWatchIssueChanged();

private:
    void setReports(ReportList reports);
    void setLoading(bool loading);
    void setLoaded(bool loaded);
    void setWork(std::shared_ptr<TaskHandle> work);
    void setPublishingAutomatically(bool automatic);

    static QCoro::Task<> runWork(QPointer<TonwickModel> model, WorkKind kind, Operation operation,
                                 std::shared_ptr<TaskHandle> task);
    void finishWork(WorkKind kind, bool cancelled);

    ReportList reports_;
    QSet<QString> selection_;
    std::optional<Progress> progress_;
    QString status_;
    QSet<QString> queuedRemovalIDs_;
    std::optional<QString> issue_;
    bool loading_ = true;
    bool loaded_ = false;
    std::shared_ptr<TaskHandle> work_;
    ReportStorage store_;
    TonwickConnection connection_;
    PublishingKeyStore publishingKeys_;
    bool automaticPublishingEnabled_ = false;
    bool publishingAutomatically_ = false;
    std::optional<QString> automaticPublishingIssue_;
    std::optional<RipFolderWatch> ripWatch_;
    std::optional<QString> ripWatchIssue_;
    std::shared_ptr<FileChooser> fileChooser_;

    std::unique_ptr<BatchRunner> batchRunner_;
    std::unique_ptr<ReportRemoval> removal_;
    std::unique_ptr<RipFolderMonitor> ripMonitor_;
    std::unique_ptr<PublishingRuns> publishing_;
};

} // namespace tonwick
