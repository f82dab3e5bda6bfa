/*
 * Turns the application font and a widget's palette into the sizes and colours of the detail
 * views, and builds labels and buttons on top of them. Sizes are factors of the application font,
 * so they follow its size at the time of the call; a label made earlier keeps the font it was
 * given. makeLabel combines textFont with an optional colour, and SymbolLabel puts an icon of
 * matching height and colour in front of such a label.
 */
#include "interface/common/DetailStyle.h"

#include "interface/common/Icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>

namespace tonwick {

QFont textFont(TextStyle style) {
    QFont font = QApplication::font();
    // pointSizeF() is -1 for a font whose size was set in pixels; 10 points then serve as the
    // base. With a base of 10, title2 comes to 13.5 points and caption to 8.2.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    const auto sized = [&](qreal scale, QFont::Weight weight = QFont::Normal) {
        font.setPointSizeF(base * scale);
        font.setWeight(weight);
        return font;
    };
    switch (style) {
    case TextStyle::largeTitle:
        return sized(2.0);
    case TextStyle::title2:
        return sized(1.35);
    case TextStyle::title3:
        return sized(1.15);
    case TextStyle::headline:
        return sized(1.0, QFont::Bold);
    case TextStyle::subheadline:
        return sized(0.9);
    case TextStyle::body:
        return sized(1.0);
    case TextStyle::callout:
        return sized(0.95);
    case TextStyle::caption:
        return sized(0.82);
    case TextStyle::caption2:
        return sized(0.78);
    }
    return font;
}

QColor secondaryColour(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6);
    return colour;
}

QColor cardFillColour(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    // The product is an opacity of 0.081, so whatever lies behind the card shows through.
    colour.setAlphaF(0.18 * 0.45);
    return colour;
}

QColor orangeColour() {
    return QColor(0xf0, 0x8a, 0x00);
}

namespace {

void colourLabel(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace

QLabel* makeLabel(const QString& text, TextStyle style, std::optional<QColor> colour, bool selectable,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(style));
    label->setTextFormat(Qt::PlainText);
    if (colour)
        colourLabel(label, *colour);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    return label;
}

void makeProminent(QPushButton* button) {
    QPalette prominent = button->palette();
    // The disabled group is left alone, so a disabled button keeps its ordinary look. Both other
    // groups take the Active colours, so the button stays filled when its window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, prominent.color(QPalette::Active, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText,
                           prominent.color(QPalette::Active, QPalette::HighlightedText));
    }
    button->setPalette(prominent);
}

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, TextStyle style,
                         std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , text_(makeLabel(text, style, colour)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // The icon is a square as high as one line of the text's font.
    const int side = QFontMetrics(text_->font()).height();
    auto* image = new QLabel(this);
    image->setPixmap((colour ? icon(symbol, *colour) : icon(symbol)).pixmap(QSize(side, side)));
    layout->addWidget(image, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1);
    setAccessibleName(text);
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

void SymbolLabel::setWordWrap(bool wrap) {
    text_->setWordWrap(wrap);
}

} // namespace tonwick
