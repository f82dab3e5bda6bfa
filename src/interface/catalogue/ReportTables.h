#pragma once
// The two tables of the list pane: the track table (rows bound to the model's selection, headers to the shown
// track order) and the album list (rows bound to the selected albums, headers to the album list order, with
// its primary action that opens an album). Both offer removal in a context menu and show a centred overlay
// when they are empty and the model is idle. A right-click never changes the selection.

#include "interface/catalogue/AlbumTableModel.h"
#include "interface/catalogue/CatalogueWindowState.h"
#include "interface/catalogue/TrackTableModel.h"

#include <QTableView>

#include <vector>

class QMenu;

namespace tonwick {

class ContentUnavailableView;

class ReportTableView : public QTableView {
    Q_OBJECT

public:
    ReportTableView(const QString& emptyTitle, QWidget* parent = nullptr);

    // The rows a context menu at this viewport point acts on: the row under it, or the whole selection when
    // that row is selected; none outside the rows. Sorted.
    QList<int> contextRows(const QPoint& point) const;
    // The menu for a right-click at this viewport point; the caller owns it.
    virtual QMenu* contextMenu(const QPoint& point) = 0;

    // Column widths as minimum and ideal, in points; the first column takes the remaining width. The ideal is
    // the least a column starts with: it grows to show its title whole beside the sort arrow and, when it has
    // a widest text, that text whole, since this platform's fonts can be wider than the widths were chosen
    // for.
    struct ColumnWidth {
        int minimum;
        int ideal;
        QString widestText = {};
    };

protected:
    // Shows the rows with a title-and-subtitle cell of that many lines in the title column and the columns'
    // widths; a change of the view's selection is written back through writeSelection().
    void showRows(QAbstractItemModel* rows, int titleColumn, int titleLines,
                  const std::vector<ColumnWidth>& widths);
    // Writes the rows the user selected to the bound state.
    virtual void writeSelection() = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void setOverlayShown(bool shown);
    void setSortIndicator(std::optional<int> column, SortDirection direction);
    // True while the view's selection is being set from the bound state, so that it is not written back.
    bool syncing_ = false;

private:
    ContentUnavailableView* overlay_;
};

class TracksTable final : public ReportTableView {
    Q_OBJECT

public:
    explicit TracksTable(CatalogueWindowState& state, QWidget* parent = nullptr);

    // Shows the content's rows, reselects the model's selection by id and marks the shown order.
    void setContent(const CatalogueContent& content);
    // Selects the rows of the model's selection.
    void selectFromModel();
    // Shows the empty-table overlay when no row is shown and the model is idle.
    void refreshOverlay();
    QMenu* contextMenu(const QPoint& point) override;

private:
    void writeSelection() override;

    CatalogueWindowState& state_;
    TrackTableModel* rows_;
};

class AlbumsTable final : public ReportTableView {
    Q_OBJECT

public:
    explicit AlbumsTable(CatalogueWindowState& state, QWidget* parent = nullptr);

    // Shows the albums sorted by the album list order and selects the selected albums.
    void setContent(const CatalogueContent& content);
    void selectFromState();
    // Shows the empty-table overlay when no album is shown and the model is idle.
    void refreshOverlay();
    QMenu* contextMenu(const QPoint& point) override;
    // Double-click or Return: opens the album when exactly one is selected.
    void primaryAction();

private:
    void writeSelection() override;
    QSet<ReportAlbum::ID> ids(const QList<int>& rows) const;

    CatalogueWindowState& state_;
    AlbumTableModel* rows_;
};

} // namespace tonwick
