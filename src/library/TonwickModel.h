#pragma once
// The one library model of the application: the reports, the selection, the one running work unit with its
// progress and texts, the rip-folder watch and the automatic-publishing switch. It lives on the GUI thread;
// every observed property emits its change signal only when it is assigned a different value.

#include "cd/AudioCDMetadata.h"
#include "cd/InspectorDiscSource.h"
#include "library/FileChooser.h"
#include "library/RipFolderWatch.h"
#include "library/UserFacingDescription.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/CancellableSleep.h"
#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"
#include "reports/ReportList.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tonwick {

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

    // What became of an edit handed to saveTrackDetails.
    enum class SaveOutcome {
        started,   // the "Saving details…" unit runs; its outcome shows as status or issue
        unchanged, // the edited details equal the report's: nothing to save
        busy,      // another unit runs or the library is loading: nothing was saved, keep the edit
    };

    static constexpr std::chrono::milliseconds ripScanInterval{12000};
    // The wait before automatic publishing tries again after a retryable failure.
    static constexpr std::chrono::milliseconds automaticPublishRetryInterval{60000};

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

    // Derived values.
    std::optional<TonwickReport> selectedReport() const;
    bool isBusy() const;
    QList<TonwickReport> publishableReports() const;

    // Reads the stored reports and the rip-folder state once per model; later calls return at once.
    QCoro::Task<> load();

    // Starts a work unit unless the model is busy; the operation begins on a later turn of the event loop.
    void startWork(QString action, bool automatic, Operation operation);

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

    // The key automatic publishing uses: the local item, else the synchronised one, both read without
    // interaction; never the earlier application's item. Blocks; callable from any thread.
    static std::optional<QString> readAutomaticPublishingKey(const PublishingKeyStore& keys);

    // Brings an item's analysis fraction to the model on the GUI thread; callable from any thread.
    static void relayProgress(QPointer<TonwickModel> model, QString action, qint64 finished, QString item,
                              double fraction);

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
    // Tests reach the private steps of work units through it.
    friend struct TonwickModelTestAccess;

    // What matching new rip-folder tracks against the library found: the watch with the tracks that are
    // already in it marked handled, the fingerprint each remaining track must keep, one track per new
    // fingerprint to analyse, and the count of tracks that could not be read.
    struct RipCheck {
        RipFolderWatch watch;
        QHash<QString, QString> expectedFingerprints;
        QList<RipFolderWatch::Track> queued;
        qint64 unreadable = 0;
    };

    // A report of a publishing run with the payload made from it when the run began.
    struct PublishingPair {
        TonwickReport report;
        PublishedInspection payload;
    };

    // How a removal of queued reports went so far: the reports whose files are gone and the texts of those
    // that could not be removed.
    struct RemovalRun {
        enum class Ending { completed, cancelled, failed };
        Ending ending = Ending::completed;
        // Why the rip-folder state could not be stored, for Ending::failed.
        std::exception_ptr failure;
        QSet<QString> removed;
        QStringList failures;
    };

    void setReports(ReportList reports);
    // The same rule for one report: replaces the report of its identity or adds it first.
    void upsertReport(TonwickReport report);
    // The same rule for reports leaving the list.
    void removeReports(const QSet<QString>& ids);
    void setProgress(std::optional<Progress> progress);
    void setStatus(QString status);
    void setQueuedRemovalIDs(QSet<QString> ids);
    void setLoading(bool loading);
    void setLoaded(bool loaded);
    void setWork(std::shared_ptr<TaskHandle> work);
    void setPublishingAutomatically(bool automatic);
    void setRipWatch(std::optional<RipFolderWatch> watch);
    void setRipWatchIssue(std::optional<QString> issue);

    QUrl ripFolderStateFile() const;

    // Work units.
    static QCoro::Task<> runWork(QPointer<TonwickModel> model, bool automatic, Operation operation,
                                 std::shared_ptr<TaskHandle> task);
    void finishWork(bool automatic, bool cancelled);
    void summarizeBatch(qint64 saved, QSet<QString> removed, QStringList failures, std::stop_token token);

    // Publishing runs and automatic publishing.
    void startAutomaticPublishingIfNeeded();
    QCoro::Task<> publishAutomatically(QList<TonwickReport> reports, std::stop_token token);
    QCoro::Task<> publishInBatches(QList<TonwickReport> reports, QString key, QString title,
                                   std::stop_token token);
    QCoro::Task<qint64> saveAcceptedReports(std::vector<PublishingPair> batch, qint64 published);
    void scheduleAutomaticPublishRetry();
    static QCoro::Task<> runAutomaticPublishRetry(QPointer<TonwickModel> model, Sleeper sleep,
                                                  std::shared_ptr<TaskHandle> retry);

    // Editing and removal.
    QCoro::Task<> saveEditedReport(TonwickReport report, std::stop_token token);
    void startRemovalWork();
    QCoro::Task<QSet<QString>> removeQueuedReports(bool silent, std::stop_token token);
    QCoro::Task<RemovalRun> markRemovedRipsHandled(QList<TonwickReport> removal, std::stop_token token);
    QCoro::Task<RemovalRun> deleteReportFiles(QList<TonwickReport> removal, bool silent, RemovalRun run,
                                              std::stop_token token);
    void finishRemoval(const QList<TonwickReport>& removal, bool silent, const RemovalRun& run);

    // Analysis of chosen files, the batch runner and reanalysis.
    QCoro::Task<> findAndAnalyzeFiles(QList<QUrl> urls, std::stop_token token);
    QCoro::Task<TonwickReport> analyzeFile(QUrl file, ProgressCallback progress, std::stop_token token);
    QCoro::Task<> runAnalysisBatch(QList<BatchItem> items, QString title, std::stop_token token);
    QCoro::Task<> analyzeDiscTracks(InspectorDiscSource disc, std::optional<AudioCDMetadata> edition,
                                    std::stop_token token);
    static QCoro::Task<TonwickReport> analyzeDiscTrack(InspectorDiscSource::Track track,
                                                       ProgressCallback progress, InspectorDiscSource disc,
                                                       std::optional<AudioCDMetadata> edition,
                                                       std::stop_token token);
    QCoro::Task<> runReanalysis(QUrl file, std::optional<QUrl> chosen, TonwickReport earlier,
                                std::stop_token token);
    QCoro::Task<TonwickReport> reanalyzeFile(QUrl file, ProgressCallback progress, TonwickReport earlier,
                                             std::stop_token token);

    // The rip-folder monitor, new-track checks, choosing, pausing and resuming.
    void restartRipMonitor();
    static QCoro::Task<> runRipMonitor(QPointer<TonwickModel> model, std::chrono::milliseconds interval,
                                       Sleeper sleep, std::stop_token token);
    QCoro::Task<> scanRipFolder(std::stop_token token);
    bool isNewRip(const RipFolderWatch::Track& track, const RipFolderWatch& watch) const;
    QCoro::Task<> analyzeNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                 std::stop_token token);
    QCoro::Task<RipCheck> matchNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                       std::stop_token token);
    QCoro::Task<RipFolderWatch> analyzeQueuedRips(QList<RipFolderWatch::Track> ready, RipCheck check,
                                                  std::stop_token token);
    void reportUnreadableRips(qint64 unreadable);
    QCoro::Task<> storeHandledRips(RipFolderWatch watch, std::stop_token token);
    void deferRipsIfCancelled(const QList<RipFolderWatch::Track>& ready, const std::stop_token& token);
    QCoro::Task<TonwickReport> analyzeRipTrack(RipFolderWatch::Track track, ProgressCallback progress,
                                               QHash<QString, QString> expectedFingerprints,
                                               std::stop_token token);
    QCoro::Task<> watchRipFolder(QUrl folder, std::stop_token token);
    // Writes the state file, then holds the watch; a failed write leaves both as they were.
    QCoro::Task<> storeRipWatch(RipFolderWatch watch, std::stop_token token);
    // The same, and the rip monitor starts again with the stored watch.
    QCoro::Task<> saveRipWatch(RipFolderWatch watch, std::stop_token token);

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
    std::shared_ptr<TaskHandle> automaticPublishRetry_;
    std::optional<RipFolderWatch> ripWatch_;
    std::optional<QString> ripWatchIssue_;
    std::shared_ptr<TaskHandle> ripMonitor_;
    QHash<QString, LocalFileStamp> previousRipScan_;
    QHash<QString, LocalFileStamp> deferredRips_;

    std::shared_ptr<FileChooser> fileChooser_;
    Sleeper sleep_;
};

} // namespace tonwick
