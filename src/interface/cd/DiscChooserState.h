#pragma once
// The disc chooser's state without its widgets: the listed discs and the chosen one, the edition lookup with
// its results and the chosen edition, and the rules that tie them together. Only the most recently started
// refresh applies its listing, and a cancelled lookup writes nothing. GUI thread only; `changed` follows
// every operation that changed a field.

#include "cd/AudioCDMetadata.h"
#include "cd/EditionLookup.h"
#include "cd/InspectorDiscSource.h"
#include "platform/discs/DiscMounter.h"
#include "platform/discs/MountTable.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tonwick {

class MountedVolumes;

// Where the chooser finds discs and editions.
struct DiscChooserServices {
    // The table the discs are listed from.
    MountTable mountTable;
    // The table whose mounts and unmounts start a refresh.
    MountTable watchedTable;
    EditionLookupService lookupService;
    std::optional<QUrl> cacheDirectory;
    QString userAgent;
    // The mounter whose failures the sheet shows and which Refresh asks to try again; none without one.
    QPointer<DiscMounter> mounter;

    // The process's mount table, the standard lookup service, the edition cache folder, the application's
    // user agent and its disc mounter. GUI thread only.
    static DiscChooserServices standard();
};

class DiscChooserState final : public QObject {
    Q_OBJECT

public:
    // Hands the chosen disc and edition (none: the disc's own titles) to the presenter.
    using Analyze = std::function<void(InspectorDiscSource, std::optional<AudioCDMetadata>)>;

    // Starts watching the mount notifications of services.watchedTable; a table that cannot be watched
    // leaves only the explicit refreshes.
    DiscChooserState(Analyze analyze, DiscChooserServices services, QObject* parent = nullptr);
    // Stops the running refreshes and the lookup; they apply nothing afterwards.
    ~DiscChooserState() override;

    const QList<InspectorDiscSource>& discs() const { return discs_; }
    const std::optional<QUrl>& selectedDisc() const { return selectedDisc_; }
    const std::vector<AudioCDMetadata>& editions() const { return editions_; }
    const std::optional<qsizetype>& selectedEdition() const { return selectedEdition_; }
    const QString& status() const { return status_; }
    bool refreshing() const { return refreshing_; }
    // An edition lookup runs.
    bool lookupRunning() const { return lookup_ != nullptr; }
    qint64 refreshGeneration() const { return refreshGeneration_; }

    // A different disc resets the lookup.
    void setSelectedDisc(std::optional<QUrl> volume);
    void setSelectedEdition(std::optional<qsizetype> index);

    // The listed disc of the selected volume.
    std::optional<InspectorDiscSource> selectedSource() const;
    // The selected edition when the index lies within the editions.
    std::optional<AudioCDMetadata> chosenEdition() const;

    // What the sheet's controls allow.
    bool canRefresh() const { return !refreshing_; }
    bool canLookUp() const;
    bool canAnalyze() const;

    // Lists the discs on the disc-io queue; only the most recently started refresh applies its result, its
    // selection and the end of `refreshing`. Never throws.
    QCoro::Task<> refresh();
    // Runs refresh on a later turn of the event loop.
    void startRefresh();
    // Resets the lookup and starts a new one for the disc.
    void lookUpDetails(InspectorDiscSource source);
    // Cancels a running lookup and clears its results.
    void resetLookup();
    // Cancels a running lookup; changes nothing else.
    void cancelLookup();
    // Calls the analyze action with the selected disc and the chosen edition; nothing without a disc.
    void analyzeSelection();

    // Why the disc in a drive is not mounted, as the mounter last heard it; empty when nothing failed.
    QString mountFailure() const;
    // Asks the mounter to try the drives with an unmounted disc again.
    void retryMounts();

    // The chosen edition's title of the track at that position, else the disc's own.
    QString trackTitle(const InspectorDiscSource::Track& track) const;
    // Title, artist, edition date, country and first catalogue number, the empty ones left out, joined by
    // " · ".
    static QString editionLabel(const AudioCDMetadata& edition);

signals:
    void changed();

private:
    static QCoro::Task<> runLookup(QPointer<DiscChooserState> self, std::shared_ptr<std::stop_source> lookup,
                                   InspectorDiscSource source, DiscChooserServices services);
    // Sets the selection without notifying; true when it changed, after resetting the lookup.
    bool selectDisc(std::optional<QUrl> volume);
    bool clearLookup();

    Analyze analyze_;
    DiscChooserServices services_;
    std::unique_ptr<MountedVolumes> volumes_;
    std::stop_source refreshes_;

    QList<InspectorDiscSource> discs_;
    std::optional<QUrl> selectedDisc_;
    std::vector<AudioCDMetadata> editions_;
    std::optional<qsizetype> selectedEdition_;
    QString status_;
    bool refreshing_ = true;
    std::shared_ptr<std::stop_source> lookup_;
    qint64 refreshGeneration_ = 0;
};

} // namespace tonwick
