#pragma once
// The catalogue window's own state and the pure derivations from the model's reports: the source filter,
// the search, the album list, the detail album and the sorted track rows. It holds no widgets; the window
// frame, panes and tables read it and call its operations. Its change rules run synchronously, only when a
// value really changes.

#include "interface/catalogue/CatalogueWindowOrder.h"
#include "interface/catalogue/ReportListIndex.h"
#include "interface/catalogue/ReportSource.h"
#include "library/TonwickModel.h"
#include "reports/ReportAlbum.h"
#include "reports/TonwickReport.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

namespace tonwick {

enum class CatalogueView { tracks, albums };

// "Tracks", "Albums".
QString rawValue(CatalogueView view);
// Exactly the raw values above; none for any other text.
std::optional<CatalogueView> catalogueViewFromRawValue(const QString& text);

// What the window shows at one moment, computed afresh from the model's reports and the window state.
struct CatalogueContent {
    // The report list the rows point into (shared with the model, not copied).
    ReportList reports;
    // Indices into reports: the track rows, in their shown order.
    std::vector<qsizetype> rows;
    bool showsAlbumList = false;
    // The listed albums in grouping order; the album table sorts them by the album list order.
    QList<ReportAlbum> albums;
    std::optional<ReportAlbum> detailAlbum;
    std::optional<ReportAlbum::ID> openedAlbum;
    qsizetype count = 0;

    const TonwickReport& row(qsizetype index) const { return reports[rows[static_cast<size_t>(index)]]; }
    qsizetype rowCount() const { return static_cast<qsizetype>(rows.size()); }
};

// The search terms of a query: split at white space, empty pieces dropped.
QStringList searchTerms(const QString& query);

// The removal alert's texts for n reports (n ≥ 1); the message names the single report's title.
QString removalTitle(const QList<TonwickReport>& reports);
QString removalButtonTitle(const QList<TonwickReport>& reports);
QString removalMessage(const QList<TonwickReport>& reports);

class CatalogueWindowState final : public QObject {
    Q_OBJECT

public:
    explicit CatalogueWindowState(TonwickModel& model, QObject* parent = nullptr);

    TonwickModel& model() const { return *model_; }

    bool chooseCD() const { return chooseCD_; }
    ReportSource source() const { return source_; }
    CatalogueView catalogueView() const { return catalogueView_; }
    const std::optional<ReportAlbum::ID>& openedAlbum() const { return openedAlbum_; }
    const QSet<ReportAlbum::ID>& selectedAlbums() const { return selectedAlbums_; }
    const TrackOrder& albumOrder() const { return albumOrder_; }
    const AlbumOrder& albumListOrder() const { return albumListOrder_; }
    const QString& query() const { return query_; }
    const TrackOrder& order() const { return order_; }
    const std::optional<TonwickReport>& editing() const { return editing_; }
    const std::optional<QList<TonwickReport>>& removing() const { return removing_; }
    bool confirmPublishing() const { return confirmPublishing_; }
    bool dropTarget() const { return dropTarget_; }

    void setChooseCD(bool choose);
    // Closes an opened album and empties the album and track selections.
    void setSource(ReportSource source);
    // Closes an opened album.
    void setCatalogueView(CatalogueView view);
    void setOpenedAlbum(std::optional<ReportAlbum::ID> album);
    void setSelectedAlbums(QSet<ReportAlbum::ID> albums);
    void setAlbumOrder(TrackOrder order);
    void setAlbumListOrder(AlbumOrder order);
    void setQuery(QString query);
    void setOrder(TrackOrder order);
    void setEditing(std::optional<TonwickReport> report);
    // An empty list asks nothing: it leaves removing absent.
    void setRemoving(std::optional<QList<TonwickReport>> reports);
    void setConfirmPublishing(bool confirm);

    // The track order the table's headers act on: the album order while an album is opened, else the order.
    const TrackOrder& shownTrackOrder() const;
    void setShownTrackOrder(TrackOrder order);

    // The model's reports kept by the source filter, as indices in the model's order.
    std::vector<qsizetype> reportsInSource() const;
    // The given indices whose reports match the query, in their given order.
    std::vector<qsizetype> matchingReports(const std::vector<qsizetype>& indices) const;
    CatalogueContent catalogueContent() const;

    // Opens an album as the list of its tracks in the default album order, with no track selected.
    void openAlbum(const ReportAlbum::ID& album);
    // Asks to remove the reports of the given albums that pass the source filter, in the model's order.
    void removeSelectedAlbums(const QSet<ReportAlbum::ID>& albums);
    // Removes the reports being confirmed (queued while the model is busy).
    void confirmRemoval();
    // Shows one report from the publishing review: all reports, tracks view, no search, that report selected.
    void showReviewedReport(const TonwickReport& report);
    // The publishing review's publish action: closes the review and publishes the reports ready now with the
    // key, unless none is ready (or the model is busy, where startWork refuses).
    void publishReviewedReports(QString key);

    // A drag entered (true) or left (false) the main area.
    void updateDropTarget(bool over);
    // Passes the dropped file URLs, in drop order, to the analysis; false (refused) while busy or without
    // one.
    bool handleDrop(const QList<QUrl>& urls);

signals:
    void chooseCDChanged();
    void sourceChanged();
    void catalogueViewChanged();
    void openedAlbumChanged();
    void selectedAlbumsChanged();
    void albumOrderChanged();
    void albumListOrderChanged();
    void queryChanged();
    void orderChanged();
    void editingChanged();
    void removingChanged();
    void confirmPublishingChanged();
    void dropTargetChanged();

private:
    void setDropTarget(bool target);
    void closeOpenedAlbumWithoutReports();

    // The model's current reports with what the derivations made of them; brought up to date by each of
    // them, so unchanged reports are never looked at twice.
    ReportListIndex& index() const;

    TonwickModel* model_;
    mutable ReportListIndex index_;
    bool chooseCD_ = false;
    ReportSource source_ = ReportSource::all;
    CatalogueView catalogueView_ = CatalogueView::tracks;
    std::optional<ReportAlbum::ID> openedAlbum_;
    QSet<ReportAlbum::ID> selectedAlbums_;
    TrackOrder albumOrder_ = defaultAlbumOrder();
    AlbumOrder albumListOrder_ = defaultAlbumListOrder();
    QString query_;
    TrackOrder order_ = defaultTrackOrder();
    std::optional<TonwickReport> editing_;
    std::optional<QList<TonwickReport>> removing_;
    bool confirmPublishing_ = false;
    bool dropTarget_ = false;
};

} // namespace tonwick
