#pragma once
// The rip-folder monitor of the model: a scan every 12 seconds after the previous one ended, the check that
// analyses only the really new, stable FLAC tracks, and the units that choose the folder and pause or resume
// it, each storing the watch before the model holds it.

#include "library/FileChooser.h"
#include "library/RipFolderWatch.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalFileStamp.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stop_token>

namespace tonwick {

class RipFolderMonitor {
public:
    static constexpr std::chrono::milliseconds scanInterval{12000};

    // The sleeper waits between scans.
    RipFolderMonitor(TonwickModel& model, TonwickModel::Sleeper sleeper);
    ~RipFolderMonitor();
    RipFolderMonitor(const RipFolderMonitor&) = delete;
    RipFolderMonitor& operator=(const RipFolderMonitor&) = delete;

    // Stops the running scans and, when the model's watch is enabled, starts them again with nothing seen.
    void restart();

    // Shows the open panel for the rip folder; a chosen folder is prepared as the "Preparing rip folder…"
    // unit.
    void chooseFolder(FileChooser& fileChooser);
    // Pauses or resumes the watch as one unit; nothing happens without a watch or when it already is so.
    void setEnabled(bool enabled);
    // Writes the state file, then holds the watch in the model; a failed write leaves both as they were.
    QCoro::Task<> storeWatch(RipFolderWatch watch, std::stop_token token);

private:
    // What matching new rip-folder tracks against the library found: the watch with the tracks that are
    // already in it marked handled, the fingerprint each remaining track must keep, one track per new
    // fingerprint to analyse, and the count of tracks that could not be read.
    struct Check {
        RipFolderWatch watch;
        QHash<QString, QString> expectedFingerprints;
        QList<RipFolderWatch::Track> queued;
        qint64 unreadable = 0;
    };

    static QCoro::Task<> runScans(QPointer<TonwickModel> model, std::chrono::milliseconds interval,
                                  TonwickModel::Sleeper sleep, std::stop_token token);
    QCoro::Task<> scan(std::stop_token token);
    bool isNew(const RipFolderWatch::Track& track, const RipFolderWatch& watch) const;
    QCoro::Task<> analyzeNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                 std::stop_token token);
    QCoro::Task<Check> matchNewRips(QList<RipFolderWatch::Track> ready, RipFolderWatch watch,
                                    std::stop_token token);
    QCoro::Task<RipFolderWatch> analyzeQueuedRips(QList<RipFolderWatch::Track> ready, Check check,
                                                  std::stop_token token);
    void reportUnreadableRips(qint64 unreadable);
    QCoro::Task<> storeHandledRips(RipFolderWatch watch, std::stop_token token);
    void deferIfCancelled(const QList<RipFolderWatch::Track>& ready, const std::stop_token& token);
    QCoro::Task<> watchFolder(QUrl folder, std::stop_token token);
    // The same as storeWatch, and the scans start again with the stored watch.
    QCoro::Task<> saveWatch(RipFolderWatch watch, std::stop_token token);

    TonwickModel& model_;
    TonwickModel::Sleeper sleep_;
    std::shared_ptr<TonwickModel::TaskHandle> scans_;
    QHash<QString, LocalFileStamp> previousScan_;
    QHash<QString, LocalFileStamp> deferred_;
};

} // namespace tonwick
