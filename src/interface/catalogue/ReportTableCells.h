#pragma once
// Cells shared by the track and album tables: the short analysis date, the "DR" value, and the delegate
// that draws a title with its artist below it.

#include "platform/Timestamp.h"

#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace tonwick {

// The day, the abbreviated month and the two-digit year in the current locale's order ("Dec 16, 26");
// "—" when absent.
QString tableDateText(std::optional<Timestamp> date);

// "DR" and the value in plain digits, or "—".
QString classicDRText(std::optional<int> classicDR);

// Item data roles of both tables.
enum TableRole {
    // The second line of a title cell (the artist); empty for none.
    SubtitleRole = Qt::UserRole + 1,
    // The row's identity: a report id, or the album's row.
    IdentityRole,
};

// A title in medium weight and, when the subtitle is not empty, the subtitle in the caption font and the
// secondary colour below it; each on one line, padded 3 points above and below.
class TitleArtistDelegate final : public QStyledItemDelegate {
public:
    TitleArtistDelegate(int spacing, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a row with two lines.
    int rowHeight() const;

private:
    int spacing_;
};

} // namespace tonwick
