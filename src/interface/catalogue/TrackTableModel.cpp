/*
 * Serves the track table's cells by indirection: rows_ holds positions in reports_, and a table
 * row is resolved to its report only when a cell is asked for. setRows() replaces both together
 * and chooses between a repaint and a full reset, while rowOf() and rowsOf() go the other way,
 * from report ids to table rows. One constant table ties each column number to its title and sort
 * key, and its order is checked at compile time because the lookups index it directly.
 */
#include "interface/catalogue/TrackTableModel.h"

#include "interface/catalogue/ReportTableCells.h"
#include "interface/common/DetailStyle.h"
#include "reports/MeasurementFormat.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <iterator>

namespace tonwick {
namespace {

// One row per column, in column order: its title and the order it sorts by.
struct ColumnEntry {
    TrackTableModel::Column column;
    const char* title;
    TrackSortKey key;
};
constexpr ColumnEntry columnTable[] = {
    {TrackTableModel::trackColumn, "Track", TrackSortKey::title},
    {TrackTableModel::albumColumn, "Album", TrackSortKey::album},
    {TrackTableModel::formatColumn, "Format", TrackSortKey::format},
    {TrackTableModel::plrColumn, "PLR", TrackSortKey::plr},
    {TrackTableModel::psrColumn, "PSR", TrackSortKey::psr},
    {TrackTableModel::drColumn, "DR", TrackSortKey::dr},
    {TrackTableModel::analyzedColumn, "Analyzed", TrackSortKey::analyzed},
};
// Entry i must describe column i, and there must be as many entries as the enum's final value,
// here 7. Swapping two entries, or adding a column without an entry, stops the build instead of
// showing a wrong title.
constexpr bool inColumnOrder() {
    for (std::size_t i = 0; i < std::size(columnTable); ++i)
        if (columnTable[i].column != static_cast<int>(i))
            return false;
    return std::size(columnTable) == TrackTableModel::columns;
}
static_assert(inColumnOrder());

} // namespace

QString TrackTableModel::columnTitle(int column) {
    if (column < 0 || column >= columns)
        return {};
    return QString::fromUtf8(columnTable[column].title);
}

// A column outside the table falls back to the analyzed key, so the caller gets a usable order
// even for -1.
TrackSortKey TrackTableModel::sortKey(int column) {
    if (column < 0 || column >= columns)
        return TrackSortKey::analyzed;
    return columnTable[column].key;
}

// No two entries share a key, so the first match is the only one.
std::optional<int> TrackTableModel::columnOf(TrackSortKey key) {
    for (int column = 0; column < columns; ++column)
        if (sortKey(column) == key)
            return column;
    return std::nullopt;
}

void TrackTableModel::setRows(const CatalogueContent& content) {
    const bool sameList = content.reports.isSharedWith(reports_);
    if (sameList && content.rows == rows_)
        return;
    // The same reports in the same rows keep the view's selection and scroll position.
    const auto sameReport = [&](qsizetype a, qsizetype b) {
        // Ids are compared only when the two lists do not share the report. Equal ids count as the
        // same row even if the report's values differ, which is why a repaint still follows below.
        return content.reports.sharesReport(a, reports_, b) || content.reports[a].id == reports_[b].id;
    };
    // The sizes are compared first because std::equal reads as many elements of rows_ as
    // content.rows has.
    const bool sameRows = content.rows.size() == rows_.size() &&
                          std::equal(content.rows.begin(), content.rows.end(), rows_.begin(), sameReport);
    if (sameRows) {
        reports_ = content.reports;
        rows_ = content.rows;
        // An empty table has no valid first or last index to announce.
        if (!rows_.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return;
    }
    // The positions in rows_ mean something only together with reports_, so both change inside one
    // reset.
    beginResetModel();
    reports_ = content.reports;
    rows_ = content.rows;
    endResetModel();
}

int TrackTableModel::rowOf(const QString& id) const {
    for (size_t row = 0; row < rows_.size(); ++row)
        if (reports_[rows_[row]].id == id)
            return static_cast<int>(row);
    return -1;
}

std::vector<int> TrackTableModel::rowsOf(const QSet<QString>& ids) const {
    std::vector<int> rows;
    if (ids.isEmpty())
        return rows;
    const std::vector<qsizetype> listed = reports_.indicesOf(ids);
    // The flags are indexed by report position, not by table row. With listed positions 4 and 1
    // and rows_ holding 1, 3, 4, the result is rows 0 and 2: walking the table gives ascending
    // rows whatever the order of listed, and the loop ends once every listed report has been
    // found.
    std::vector<bool> selected(static_cast<std::size_t>(reports_.size()), false);
    for (const qsizetype index : listed)
        selected[static_cast<std::size_t>(index)] = true;
    for (std::size_t row = 0; row < rows_.size() && rows.size() < listed.size(); ++row)
        if (selected[static_cast<std::size_t>(rows_[row])])
            rows.push_back(static_cast<int>(row));
    return rows;
}

int TrackTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrackTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const {
    // report() indexes without a check of its own, so a stale row has to be stopped here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TonwickReport& shown = report(index.row());
    const AudioAuthenticity& measurement = shown.measurement;
    const auto& dynamics = measurement.trackDynamics;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case trackColumn:
            return shown.metadata.title;
        case albumColumn:
            return shown.metadata.album;
        case formatColumn:
            return measurement.codec;
        case plrColumn:
            return formatMeasurement(measurement.measurementSummary().plr);
        case psrColumn:
            return formatMeasurement(dynamics ? dynamics->minimumPSR : std::nullopt);
        case drColumn:
            return classicDRText(dynamics ? dynamics->classicDR : std::nullopt);
        case analyzedColumn:
            return tableDateText(measurement.measuredAt);
        }
        return {};
    case SubtitleRole:
        return index.column() == trackColumn ? shown.metadata.artist : QString();
    case IdentityRole:
        return shown.id;
    case Qt::ToolTipRole:
        if (index.column() == trackColumn || index.column() == albumColumn)
            return data(index, Qt::DisplayRole);
        return {};
    case Qt::ForegroundRole:
        if (index.column() == albumColumn)
            return secondaryColour(QApplication::palette());
        return {};
    case Qt::TextAlignmentRole:
        // Relies on the PLR, PSR and DR columns being neighbours in the enum; headerData() uses
        // the same range to align their titles with the figures.
        if (index.column() >= plrColumn && index.column() <= drColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(section);
    if (role == Qt::TextAlignmentRole && section >= plrColumn && section <= drColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace tonwick
