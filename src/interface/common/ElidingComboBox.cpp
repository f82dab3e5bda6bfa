#include "interface/common/ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tonwick {
namespace {

// A few words of an entry at the least, so that a narrow row still shows what is chosen.
constexpr int shortestContents = 12;

} // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent)
    : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(shortestContents);
    const auto showWholeEntry = [this] { setToolTip(currentText()); };
    connect(this, &QComboBox::currentTextChanged, this, showWholeEntry);
    connect(this, &QComboBox::currentIndexChanged, this, showWholeEntry);
}

QString ElidingComboBox::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return elided(option);
}

QString ElidingComboBox::elided(const QStyleOptionComboBox& option) const {
    // The label's room as the style draws it: the edit field less a point each side and the icon's place.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, room);
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = elided(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace tonwick
