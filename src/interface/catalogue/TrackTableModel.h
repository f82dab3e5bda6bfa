#pragma once
// The rows of the track table: reports already sorted by the window state, with each column's shown value.
// It points into the model's report list rather than copying it.

#include "interface/catalogue/CatalogueWindowOrder.h"
#include "interface/catalogue/CatalogueWindowState.h"

#include <QAbstractTableModel>

#include <QSet>

#include <optional>
#include <vector>

namespace tonwick {

class TrackTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        trackColumn,
        albumColumn,
        formatColumn,
        plrColumn,
        psrColumn,
        drColumn,
        analyzedColumn,
        columns
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The column's title and sort key.
    static QString columnTitle(int column);
    static TrackSortKey sortKey(int column);
    // The column that shows a key; none for the keys without a column (disc and track).
    static std::optional<int> columnOf(TrackSortKey key);

    // Takes the rows of the content; resets only when the rows themselves changed.
    void setRows(const CatalogueContent& content);

    const TonwickReport& report(int row) const { return reports_[rows_[static_cast<size_t>(row)]]; }
    // The row showing the report with this id, or -1.
    int rowOf(const QString& id) const;
    // The rows showing the reports with these ids, ascending.
    std::vector<int> rowsOf(const QSet<QString>& ids) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ReportList reports_;
    std::vector<qsizetype> rows_;
};

} // namespace tonwick
