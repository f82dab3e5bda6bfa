#pragma once
// The rows of the album list: the listed albums sorted by the window's album list order, with each column's
// shown value.

#include "interface/catalogue/CatalogueWindowOrder.h"
#include "reports/ReportAlbum.h"

#include <QAbstractTableModel>

#include <optional>

namespace tonwick {

class AlbumTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        albumColumn,
        tracksColumn,
        formatColumn,
        averagePLRColumn,
        minimumPSRColumn,
        averageDRColumn,
        analyzedColumn,
        columns
    };

    using QAbstractTableModel::QAbstractTableModel;

    static QString columnTitle(int column);
    static AlbumSortKey sortKey(int column);
    static std::optional<int> columnOf(AlbumSortKey key);

    // Sorts the albums by the order; resets only when the listed albums or their order changed, else
    // refreshes their values.
    void setAlbums(QList<ReportAlbum> albums, const AlbumOrder& order);

    const ReportAlbum& album(int row) const { return albums_[row]; }
    int rowOf(const ReportAlbum::ID& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ReportAlbum> albums_;
    // The list and order last given, so that the same list given again in the same order is not sorted
    // again.
    QList<ReportAlbum> given_;
    AlbumOrder givenOrder_;
};

} // namespace tonwick
