#include "interface/catalogue/AlbumTableModel.h"

#include "interface/catalogue/ReportTableCells.h"
#include "reports/MeasurementFormat.h"

#include <QLocale>

namespace tonwick {

QString AlbumTableModel::columnTitle(int column) {
    switch (column) {
    case albumColumn:
        return QStringLiteral("Album");
    case tracksColumn:
        return QStringLiteral("Tracks");
    case formatColumn:
        return QStringLiteral("Format");
    case averagePLRColumn:
        return QStringLiteral("Avg PLR");
    case minimumPSRColumn:
        return QStringLiteral("Min PSR");
    case averageDRColumn:
        return QStringLiteral("Avg DR");
    case analyzedColumn:
        return QStringLiteral("Analyzed");
    }
    return {};
}

AlbumSortKey AlbumTableModel::sortKey(int column) {
    switch (column) {
    case albumColumn:
        return AlbumSortKey::title;
    case tracksColumn:
        return AlbumSortKey::count;
    case formatColumn:
        return AlbumSortKey::formats;
    case averagePLRColumn:
        return AlbumSortKey::averagePLR;
    case minimumPSRColumn:
        return AlbumSortKey::minimumPSR;
    case averageDRColumn:
        return AlbumSortKey::averageDR;
    default:
        return AlbumSortKey::lastAnalyzed;
    }
}

std::optional<int> AlbumTableModel::columnOf(AlbumSortKey key) {
    for (int column = 0; column < columns; ++column)
        if (sortKey(column) == key)
            return column;
    return std::nullopt;
}

void AlbumTableModel::setAlbums(QList<ReportAlbum> albums, const AlbumOrder& order) {
    if (albums.isSharedWith(given_) && order == givenOrder_) {
        if (!albums_.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return;
    }
    given_ = albums;
    givenOrder_ = order;
    albums = sortedAlbums(std::move(albums), order);
    const bool sameRows = albums.size() == albums_.size() &&
                          std::equal(albums.begin(), albums.end(), albums_.begin(),
                                     [](const ReportAlbum& a, const ReportAlbum& b) { return a.id == b.id; });
    if (sameRows) {
        albums_ = std::move(albums);
        if (!albums_.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        return;
    }
    beginResetModel();
    albums_ = std::move(albums);
    endResetModel();
}

int AlbumTableModel::rowOf(const ReportAlbum::ID& id) const {
    for (int row = 0; row < albums_.size(); ++row)
        if (albums_[row].id == id)
            return row;
    return -1;
}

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
        if (index.column() == tracksColumn)
            return shown.count == 1 ? QStringLiteral("1 report")
                                    : QStringLiteral("%1 reports").arg(shown.count);
        return {};
    case Qt::TextAlignmentRole:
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
    if (role == Qt::TextAlignmentRole &&
        (section == tracksColumn || (section >= averagePLRColumn && section <= averageDRColumn)))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace tonwick
