/*
 * Lays out and paints one measurement card whose texts adapt to the width. linesAt() picks the
 * fonts and shortened texts for a width through fittingScale(), and paintEvent() places them at
 * heights counted with the unscaled fonts. sizeHint() adds up the same heights, so a change to
 * padding, spacing or fonts has to be made in both. A new metric enters through setMetric(), which
 * renews the accessible name along with the drawing.
 */
#include "interface/detail/ReportMetric.h"

#include "interface/common/DetailStyle.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace tonwick {
namespace {

constexpr int padding = 10;
constexpr int spacing = 5;
constexpr int valueUnitSpacing = 4;
constexpr qreal cornerRadius = 9;

QFont valueFont() {
    QFont font = textFont(TextStyle::title2);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Needs a font sized in points: pointSizeF() is -1 for one sized in pixels.
QFont scaled(QFont font, qreal scale) {
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// The largest scale, down to the minimum, at which the width measured at that scale fits; the minimum when
// nothing fits. Hinted fonts narrow in steps rather than in proportion to their size, so each candidate is
// measured, starting from the proportional guess.
qreal fittingScale(const std::function<qreal(qreal scale)>& widthAt, qreal available, qreal minimum) {
    // A text 125 wide in a room of 100 starts at 0.8; if hinting leaves it 101 wide there, 0.79 is
    // measured next.
    const qreal natural = widthAt(1);
    if (natural <= available || natural <= 0)
        return 1;
    // Without any room, available is zero or negative, the start equals the minimum and the loop
    // is skipped. The minimum is returned unmeasured, so callers still have to elide.
    for (qreal scale = std::max(minimum, available / natural); scale > minimum; scale -= 0.01)
        if (widthAt(scale) <= available)
            return scale;
    return minimum;
}

} // namespace

// The title "Loudness Range" with value 7 and unit LU reads "Loudness Range, 7 LU".
QString ReportMetric::spokenText() const {
    QStringList parts{title, showsUnit() ? value + QLatin1Char(' ') + unit : value};
    if (coverage)
        parts << *coverage;
    return parts.join(QStringLiteral(", "));
}

ReportMetricCard::ReportMetricCard(ReportMetric metric, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMetric(std::move(metric));
}

void ReportMetricCard::setMetric(ReportMetric metric) {
    // A blank metric equals the default metric_ when the constructor calls this; the still empty
    // name lets that first call through, so the name is set anyway.
    if (metric == metric_ && !accessibleName().isEmpty())
        return;
    metric_ = std::move(metric);
    setAccessibleName(metric_.spokenText());
    updateGeometry();
    update();
}

// Asks for the width at which nothing has to shrink: the wider of the title and the value row,
// both at full size.
QSize ReportMetricCard::sizeHint() const {
    const QFontMetrics title(textFont(TextStyle::caption));
    const QFontMetrics value(valueFont());
    const QFontMetrics unit(textFont(TextStyle::caption));
    int height = padding * 2 + title.height() + spacing + value.height();
    if (metric_.coverage)
        height += spacing + QFontMetrics(textFont(TextStyle::caption2)).height();
    int width = value.horizontalAdvance(metric_.value);
    if (metric_.showsUnit())
        width += valueUnitSpacing + unit.horizontalAdvance(metric_.unit);
    width = std::max(width, title.horizontalAdvance(metric_.title));
    return {width + padding * 2, height};
}

QSize ReportMetricCard::minimumSizeHint() const {
    // The tiny width lets a layout squeeze the card below its text, which linesAt() then shrinks
    // or cuts. The height stays fixed because the lines do not wrap.
    return {10, sizeHint().height()};
}

void ReportMetricCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

ReportMetricCard::Lines ReportMetricCard::linesAt(int width) const {
    const qreal available = width - padding * 2;
    Lines lines;

    const QFont title = textFont(TextStyle::caption);
    const auto titleWidth = [&](qreal scale) {
        return QFontMetricsF(scaled(title, scale)).horizontalAdvance(metric_.title);
    };
    lines.titleFont = scaled(title, fittingScale(titleWidth, available, 0.75));
    lines.title = QFontMetricsF(lines.titleFont).elidedText(metric_.title, Qt::ElideRight, available);

    // Value and unit on one baseline, shrinking together.
    const QFont value = valueFont();
    const QFont unit = textFont(TextStyle::caption);
    const bool showsUnit = metric_.showsUnit();
    const auto rowWidth = [&](qreal scale) {
        return QFontMetricsF(scaled(value, scale)).horizontalAdvance(metric_.value) +
               (showsUnit ? valueUnitSpacing * scale +
                                QFontMetricsF(scaled(unit, scale)).horizontalAdvance(metric_.unit)
                          : 0);
    };
    const qreal scale = fittingScale(rowWidth, available, 0.7);
    lines.valueFont = scaled(value, scale);
    lines.unitFont = scaled(unit, scale);
    const QFontMetricsF valueMetrics(lines.valueFont);
    lines.value = valueMetrics.elidedText(metric_.value, Qt::ElideRight, available);
    // Measured after eliding, so the unit follows the value as drawn. In a card 120 wide, a value
    // of 70 at full scale puts it at 10 + 70 + 4 = 84 and leaves 120 - 10 - 84 = 26 for the unit.
    lines.unitLeft = padding + valueMetrics.horizontalAdvance(lines.value) + valueUnitSpacing * scale;
    const qreal unitRoom = width - padding - lines.unitLeft;
    if (showsUnit && unitRoom > 0)
        lines.unit = QFontMetricsF(lines.unitFont).elidedText(metric_.unit, Qt::ElideRight, unitRoom);
    return lines;
}

void ReportMetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(background, cardFillColour(palette()));

    const Lines lines = linesAt(width());
    const QColor secondary = secondaryColour(palette());
    qreal top = padding;
    painter.setFont(lines.titleFont);
    painter.setPen(secondary);
    painter.drawText(QPointF(padding, top + QFontMetricsF(lines.titleFont).ascent()), lines.title);
    // Advances by the full-size caption height, so a shrunken title does not pull the value row up
    // and neighbouring cards stay level.
    top += QFontMetricsF(textFont(TextStyle::caption)).height() + spacing;

    // The baseline also comes from the unscaled font: a shrunken value stands on the same line as
    // a full-size one beside it.
    const qreal baseline = top + QFontMetricsF(valueFont()).ascent();
    painter.setFont(lines.valueFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(padding, baseline), lines.value);
    if (!lines.unit.isEmpty()) {
        painter.setFont(lines.unitFont);
        painter.setPen(secondary);
        painter.drawText(QPointF(lines.unitLeft, baseline), lines.unit);
    }
    top += QFontMetricsF(valueFont()).height() + spacing;

    if (metric_.coverage) {
        const QFont font = textFont(TextStyle::caption2);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(secondary);
        // Coverage is not shrunk, only cut, unlike the two rows above.
        painter.drawText(QPointF(padding, top + metrics.ascent()),
                         metrics.elidedText(*metric_.coverage, Qt::ElideRight, width() - padding * 2));
    }
}

} // namespace tonwick
