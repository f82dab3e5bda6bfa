#pragma once
// A picker whose closed face shortens the chosen entry with "…" at its end when it does not fit, instead of
// cutting it off mid-word, and shows the whole entry as its tool tip. Its width follows the layout rather
// than its longest entry; the open list is as wide as its entries need, up to the screen's width.

#include <QComboBox>

class QStyleOptionComboBox;

namespace tonwick {

class ElidingComboBox final : public QComboBox {
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The text the closed picker shows at its current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString elided(const QStyleOptionComboBox& option) const;
};

} // namespace tonwick
