/*
 * Shows catalogue content in two sortable tables, one of tracks and one of albums, over a shared
 * base that sets up columns, the overlay for an empty table and the context menu. The tables own
 * no sort order or selection: header clicks and selection changes are written to the window state,
 * and setContent fills the rows, then reads the order and the selection back from it. syncing_
 * marks the selection changes that come from the state, so that they are not written back to it.
 * Each derived constructor must call showRows before anything uses the selection model or the
 * header's columns.
 */
#include "interface/catalogue/ReportTables.h"

#include "interface/catalogue/ReportTableCells.h"
#include "interface/common/ContentUnavailableView.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace tonwick {
namespace {

// The least width at which the header shows the column's title whole beside the sort arrow, which any column
// may carry.
int sortedTitleWidth(const QHeaderView* header, int column) {
    // The style is asked how much of a header section it leaves for the label when an arrow is
    // shown; the rest is margins and arrow. The width of 1000 is only a roomy trial size, as it
    // cancels out: a label of 970 leaves 30, so a title 50 wide needs 50 + 30 + 2 = 82.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.section = column;
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.rect = QRect(0, 0, 1000, header->sizeHint().height());
    const int label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
    // Two points spare against rounding of the text's width.
    return header->fontMetrics().horizontalAdvance(title) + option.rect.width() - label + 2;
}

// The largest of the ideal width, the title with its arrow and, if given, the widest cell text in
// the table's font, so a large font widens a column past its ideal.
int sectionWidth(const QTableView* table, int column, const ReportTableView::ColumnWidth& width) {
    int needed = std::max(width.ideal, sortedTitleWidth(table->horizontalHeader(), column));
    if (!width.widestText.isEmpty()) {
        // The item delegate insets text on each side by the focus frame margin plus one; with a
        // margin of 2, that adds 6 in all.
        const int margins =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        needed = std::max(needed, table->fontMetrics().horizontalAdvance(width.widestText) + margins);
    }
    return needed;
}

// Needs the model in place, since the header has no sections to size before that, and at least one
// width, since the smallest minimum is read without a check.
void setUpColumns(QTableView* table, const std::vector<ReportTableView::ColumnWidth>& widths) {
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A header has one minimum for all its sections, so the smallest of the columns' minimums is
    // used; a larger one would keep the narrowest column from its own minimum.
    header->setMinimumSectionSize(std::min_element(widths.begin(), widths.end(), [](auto a, auto b) {
                                      return a.minimum < b.minimum;
                                  })->minimum);
    header->setStretchLastSection(false);
    for (int column = 0; column < int(widths.size()); ++column) {
        // The first column takes whatever width the others leave, so its computed width does not
        // last; the others keep theirs until the user drags them.
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
        header->resizeSection(column, sectionWidth(table, column, widths[static_cast<size_t>(column)]));
    }
}

} // namespace

ReportTableView::ReportTableView(const QString& emptyTitle, QWidget* parent)
    : QTableView(parent)
    , overlay_(new ContentUnavailableView(emptyTitle, QStringLiteral("magnifyingglass"), {}, viewport())) {
    overlay_->setObjectName(QStringLiteral("emptyOverlay"));
    // The overlay covers the viewport, so without this it would catch the clicks and context menu
    // requests meant for the table.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen with the arrow keys; Tab moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The derived table builds the menu for the point and this handler takes charge of it. popup
    // returns at once, so the menu has to outlive this call and delete itself on closing.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QMenu* menu = contextMenu(point);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A menu without actions is never shown, so it would never close and delete itself.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        // The point of a scroll area's request is relative to the viewport, not to the whole
        // widget with its header.
        menu->popup(viewport()->mapToGlobal(point));
    });
}

// The rows a context menu acts on. With rows 2 and 5 selected, a point on row 5 gives both, one on
// row 3 gives only row 3, and one below the last row gives none.
QList<int> ReportTableView::contextRows(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    if (!selectionModel()->isRowSelected(index.row(), {}))
        return {index.row()};
    QList<int> rows;
    for (const QModelIndex& selected : selectionModel()->selectedRows())
        rows.append(selected.row());
    // The selection model lists rows in the order of its ranges, not from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ReportTableView::mousePressEvent(QMouseEvent* event) {
    // The context menu acts on the row under the pointer without selecting it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// No layout manages the overlay, so it is fitted to the viewport here and again whenever it is
// shown or hidden.
void ReportTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    overlay_->setGeometry(viewport()->rect());
}

void ReportTableView::setOverlayShown(bool shown) {
    overlay_->setGeometry(viewport()->rect());
    overlay_->setVisible(shown);
}

// titleLines is passed on as the delegate's spacing, and the delegate's two-line height becomes
// the height of every row.
void ReportTableView::showRows(QAbstractItemModel* rows, int titleColumn, int titleLines,
                               const std::vector<ColumnWidth>& widths) {
    rows->setObjectName(QStringLiteral("rows"));
    // Setting a model gives the view a new selection model, so the connection below has to come
    // after it; a later setModel would leave that connection on the old one.
    setModel(rows);
    auto* delegate = new TitleArtistDelegate(titleLines, this);
    // The view does not take ownership of a column's delegate; the parent given above does.
    setItemDelegateForColumn(titleColumn, delegate);
    verticalHeader()->setDefaultSectionSize(delegate->rowHeight());
    setUpColumns(this, widths);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!syncing_)
            writeSelection();
    });
}

// Column -1 makes the header show no arrow, whatever the direction.
void ReportTableView::setSortIndicator(std::optional<int> column, SortDirection direction) {
    horizontalHeader()->setSortIndicator(column.value_or(-1), direction == SortDirection::ascending
                                                                  ? Qt::AscendingOrder
                                                                  : Qt::DescendingOrder);
}

TracksTable::TracksTable(CatalogueWindowState& state, QWidget* parent)
    : ReportTableView(QStringLiteral("No Matching Reports"), parent)
    , state_(state)
    , rows_(new TrackTableModel(this)) {
    setObjectName(QStringLiteral("tracksTable"));
    showRows(
        rows_, TrackTableModel::trackColumn, 2,
        {{140, 140}, {75, 75}, {45, 45}, {36, 36}, {36, 36}, {36, 36, QStringLiteral("DR00")}, {96, 96}});
    // A click sorts nothing in the view itself; it only stores the order that follows from the
    // shown one and the clicked column's key.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        state_.setShownTrackOrder(
            orderAfterHeaderClick(state_.shownTrackOrder(), TrackTableModel::sortKey(column)));
    });
}

// Rows go in first, because the selection is looked up among them and the overlay depends on their
// count. Of an order with several keys, the arrow shows only the first.
void TracksTable::setContent(const CatalogueContent& content) {
    rows_->setRows(content);
    const TrackOrder& order = state_.shownTrackOrder();
    if (order.isEmpty())
        setSortIndicator(std::nullopt, SortDirection::ascending);
    else
        setSortIndicator(TrackTableModel::columnOf(order.first().key), order.first().direction);
    selectFromModel();
    refreshOverlay();
}

// While the model is busy, an empty table stays blank instead of claiming that nothing matches.
void TracksTable::refreshOverlay() {
    setOverlayShown(rows_->rowCount() == 0 && !state_.model().isBusy());
}

void TracksTable::selectFromModel() {
    const QSet<QString>& selected = state_.model().selection();
    QItemSelection selection;
    const std::vector<int> rows = rows_->rowsOf(selected);
    const int firstRow = rows.empty() ? -1 : rows.front();
    for (int row : rows)
        selection.select(rows_->index(row, 0), rows_->index(row, TrackTableModel::columns - 1));
    // An unchanged selection is left alone, which also keeps the view from scrolling.
    if (selection == selectionModel()->selection())
        return;
    syncing_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The count is that of the selected ids, not of the rows found: one selected report is brought
    // into view if it has a row, while several leave the scroll position as it is.
    if (firstRow >= 0 && selected.size() == 1)
        scrollTo(rows_->index(firstRow, 0));
    syncing_ = false;
}

// Replaces the model's whole selection. Ids are stored instead of rows because a row number
// changes meaning with the next sort or filter.
void TracksTable::writeSelection() {
    QSet<QString> ids;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        ids.insert(rows_->report(index.row()).id);
    state_.model().setSelection(std::move(ids));
}

QMenu* TracksTable::contextMenu(const QPoint& point) {
    auto* menu = new QMenu(this);
    QList<TonwickReport> reports;
    for (int row : contextRows(point))
        reports.append(rows_->report(row));
    if (reports.isEmpty())
        return menu;
    const QString title = reports.size() == 1 ? QStringLiteral("Remove Local Report…")
                                              : QStringLiteral("Remove Local Reports…");
    // The action keeps its own copy of the reports, so it still acts on those under the pointer if
    // the rows change while the menu is open.
    connect(menu->addAction(title), &QAction::triggered, this,
            [this, reports] { state_.setRemoving(reports); });
    return menu;
}

AlbumsTable::AlbumsTable(CatalogueWindowState& state, QWidget* parent)
    : ReportTableView(QStringLiteral("No Matching Albums"), parent)
    , state_(state)
    , rows_(new AlbumTableModel(this)) {
    setObjectName(QStringLiteral("albumsTable"));
    showRows(rows_, AlbumTableModel::albumColumn, 3,
             {{140, 190}, {48, 54}, {50, 80}, {57, 62}, {57, 62}, {51, 58}, {80, 96}});
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        state_.setAlbumListOrder(
            orderAfterHeaderClick(state_.albumListOrder(), AlbumTableModel::sortKey(column)));
    });
    // The activated index is ignored; primaryAction goes by the selection in the state.
    connect(this, &QAbstractItemView::activated, this, &AlbumsTable::primaryAction);
}

void AlbumsTable::setContent(const CatalogueContent& content) {
    rows_->setAlbums(content.albums, state_.albumListOrder());
    const AlbumOrder& order = state_.albumListOrder();
    if (order.isEmpty())
        setSortIndicator(std::nullopt, SortDirection::ascending);
    else
        setSortIndicator(AlbumTableModel::columnOf(order.first().key), order.first().direction);
    selectFromState();
    refreshOverlay();
}

void AlbumsTable::refreshOverlay() {
    setOverlayShown(rows_->rowCount() == 0 && !state_.model().isBusy());
}

// Selected albums without a row are skipped here but stay selected in the state. With three
// selected and two shown, two rows are highlighted; without syncing_ the third would be dropped by
// writeSelection.
void AlbumsTable::selectFromState() {
    QItemSelection selection;
    for (const ReportAlbum::ID& id : state_.selectedAlbums()) {
        const int row = rows_->rowOf(id);
        if (row >= 0)
            selection.select(rows_->index(row, 0), rows_->index(row, AlbumTableModel::columns - 1));
    }
    if (selection == selectionModel()->selection())
        return;
    syncing_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

QSet<ReportAlbum::ID> AlbumsTable::ids(const QList<int>& rows) const {
    QSet<ReportAlbum::ID> chosen;
    for (int row : rows)
        chosen.insert(rows_->album(row).id);
    return chosen;
}

void AlbumsTable::writeSelection() {
    QList<int> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.append(index.row());
    state_.setSelectedAlbums(ids(selected));
}

// Does nothing unless exactly one album is selected, so activating a row among several selected
// ones opens none.
void AlbumsTable::primaryAction() {
    if (state_.selectedAlbums().size() == 1)
        state_.openAlbum(*state_.selectedAlbums().begin());
}

// One album gets both an open and a remove action, several get only the remove action, and a point
// off the rows gives an empty menu, which the base class deletes. The actions hold copies of the
// ids, not row numbers.
QMenu* AlbumsTable::contextMenu(const QPoint& point) {
    auto* menu = new QMenu(this);
    const QSet<ReportAlbum::ID> chosen = ids(contextRows(point));
    if (chosen.isEmpty())
        return menu;
    if (chosen.size() == 1) {
        const ReportAlbum::ID album = *chosen.begin();
        connect(menu->addAction(QStringLiteral("Open Album")), &QAction::triggered, this,
                [this, album] { state_.openAlbum(album); });
    }
    const QString title =
        chosen.size() == 1 ? QStringLiteral("Remove Local Album…") : QStringLiteral("Remove Local Albums…");
    connect(menu->addAction(title), &QAction::triggered, this,
            [this, chosen] { state_.removeSelectedAlbums(chosen); });
    return menu;
}

} // namespace tonwick
