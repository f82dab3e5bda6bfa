/*
 * Presents a sorted copy of the given albums as a flat Qt table, one album per row. A compile-time
 * table ties each column to its title and sort key, and both the header and the sort lookups read
 * it. New albums are sorted on arrival and announced as changed cells or as a model reset,
 * depending on whether the rows stay the same. Cell texts are not stored but formatted from the
 * albums whenever a view asks.
 */
#include "interface/catalogue/AlbumTableModel.h"

#include "interface/catalogue/ReportTableCells.h"
#include "reports/MeasurementFormat.h"

#include <QLocale>

#include <iterator>

namespace tonwick {
namespace {

// One row per column, in column order: its title and the order it sorts by.
struct ColumnEntry {
    AlbumTableModel::Column column;
    const char* title;
    AlbumSortKey key;
};
constexpr ColumnEntry columnTable[] = {
    {AlbumTableModel::albumColumn, "Album", AlbumSortKey::title},
    {AlbumTableModel::tracksColumn, "Tracks", AlbumSortKey::count},
    {AlbumTableModel::formatColumn, "Format", AlbumSortKey::formats},
    {AlbumTableModel::averagePLRColumn, "Avg PLR", AlbumSortKey::averagePLR},
    {AlbumTableModel::minimumPSRColumn, "Min PSR", AlbumSortKey::minimumPSR},
    {AlbumTableModel::averageDRColumn, "Avg DR", AlbumSortKey::averageDR},
    {AlbumTableModel::analyzedColumn, "Analyzed", AlbumSortKey::lastAnalyzed},
};
// The lookups below index the table by column number, so this is checked at compile time: swapping
// two rows or leaving one out stops the build instead of putting a wrong title over a column.
constexpr bool inColumnOrder() {
    for (std::size_t i = 0; i < std::size(columnTable); ++i)
        if (columnTable[i].column != static_cast<int>(i))
            return false;
    return std::size(columnTable) == AlbumTableModel::columns;
}
static_assert(inColumnOrder());

} // namespace

QString AlbumTableModel::columnTitle(int column) {
    if (column < 0 || column >= columns)
        return {};
    return QString::fromUtf8(columnTable[column].title);
}

// A column outside the table falls back to the order by last analysis, so callers get a usable key
// for -1 too.
AlbumSortKey AlbumTableModel::sortKey(int column) {
    if (column < 0 || column >= columns)
        return AlbumSortKey::lastAnalyzed;
    return columnTable[column].key;
}

std::optional<int> AlbumTableModel::columnOf(AlbumSortKey key) {
    for (int column = 0; column < columns; ++column)
        if (sortKey(column) == key)
            return column;
    return std::nullopt;
}

void AlbumTableModel::setAlbums(QList<ReportAlbum> albums, const AlbumOrder& order) {
    // isSharedWith compares the lists' shared data block, not their contents, so passing the same
    // list with the same order again skips the sort. An equal list built separately goes the long
    // way.
    if (albums.isSharedWith(given_) && order == givenOrder_) {
        if (!albums_.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return;
    }
    // Stored before sorting, because the test above needs the list as the caller passed it, not
    // the sorted one.
    given_ = albums;
    givenOrder_ = order;
    albums = sortedAlbums(std::move(albums), order);
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter albums_.
    const bool sameRows = albums.size() == albums_.size() &&
                          std::equal(albums.begin(), albums.end(), albums_.begin(),
                                     [](const ReportAlbum& a, const ReportAlbum& b) { return a.id == b.id; });
    if (sameRows) {
        // The same albums in the same places: a changed average only refreshes cells, so views
        // keep their selection and scroll position. Two albums trading places fail the test and
        // cause a reset.
        albums_ = std::move(albums);
        if (!albums_.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return;
    }
    beginResetModel();
    albums_ = std::move(albums);
    endResetModel();
}

// Rows move when the albums are sorted anew, so a row number should be looked up again after
// setAlbums; -1 means the album is not listed.
int AlbumTableModel::rowOf(const ReportAlbum::ID& id) const {
    for (int row = 0; row < albums_.size(); ++row)
        if (albums_[row].id == id)
            return row;
    return -1;
}

// A valid parent is a cell, and cells of a flat table have no children.
int AlbumTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(albums_.size());
}

int AlbumTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant AlbumTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ReportAlbum& shown = albums_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case albumColumn:
            return shown.title;
        case tracksColumn:
            return QLocale().toString(shown.count);
        case formatColumn:
            return shown.formats;
        case averagePLRColumn:
            return formatMeasurement(shown.plr.average);
        case minimumPSRColumn:
            return formatMeasurement(shown.psr.minimum);
        case averageDRColumn:
            return formatMeasurement(shown.dr.average);
        case analyzedColumn:
            return tableDateText(shown.lastAnalyzed);
        }
        return {};
    case SubtitleRole:
        return index.column() == albumColumn ? shown.artist : QString();
    case IdentityRole:
        return index.row();
    case Qt::ToolTipRole:
        if (index.column() == formatColumn)
            return shown.formats;
        if (index.column() == albumColumn)
            return shown.title;
        return {};
    case Qt::AccessibleTextRole:
        // The cell shows a bare number, so assistive technology gets it with its noun, as "1
        // report" or "12 reports".
        if (index.column() == tracksColumn)
            return shown.count == 1 ? QStringLiteral("1 report")
                                    : QStringLiteral("%1 reports").arg(shown.count);
        return {};
    case Qt::TextAlignmentRole:
        // The range test relies on the three measurement columns being neighbours, 3 to 5; a
        // column inserted among them would be right-aligned too.
        if (index.column() == tracksColumn ||
            (index.column() >= averagePLRColumn && index.column() <= averageDRColumn))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant AlbumTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(section);
    // Uses the same test as the cells, so that each title lines up with the values under it;
    // change both together.
    if (role == Qt::TextAlignmentRole &&
        (section == tracksColumn || (section >= averagePLRColumn && section <= averageDRColumn)))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace tonwick
