#include "interface/detail/ReportMetric.h"

#include "interface/common/DetailStyle.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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

QFont scaled(QFont font, qreal scale) {
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// The largest scale, down to the minimum, at which the width fits; the minimum when nothing fits.
qreal fittingScale(qreal width, qreal available, qreal minimum) {
    if (width <= available || width <= 0)
        return 1;
    return std::max(minimum, available / width);
}

} // namespace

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
    if (metric == metric_ && !accessibleName().isEmpty())
        return;
    metric_ = std::move(metric);
    setAccessibleName(metric_.spokenText());
    updateGeometry();
    update();
}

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
    return {10, sizeHint().height()};
}

void ReportMetricCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ReportMetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(background, cardFillColour(palette()));

    const QColor secondary = secondaryColour(palette());
    const qreal available = width() - padding * 2;
    qreal top = padding;

    // Title: one line, shrinking to 75 % before it is cut off.
    {
        QFont font = textFont(TextStyle::caption);
        font =
            scaled(font, fittingScale(QFontMetricsF(font).horizontalAdvance(metric_.title), available, 0.75));
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QPointF(padding, top + metrics.ascent()),
                         metrics.elidedText(metric_.title, Qt::ElideRight, available));
        top += QFontMetricsF(textFont(TextStyle::caption)).height() + spacing;
    }

    // Value and unit on one baseline, shrinking together to 70 %.
    {
        QFont value = valueFont();
        QFont unit = textFont(TextStyle::caption);
        const bool showsUnit = metric_.showsUnit();
        const qreal natural =
            QFontMetricsF(value).horizontalAdvance(metric_.value) +
            (showsUnit ? valueUnitSpacing + QFontMetricsF(unit).horizontalAdvance(metric_.unit) : 0);
        const qreal scale = fittingScale(natural, available, 0.7);
        value = scaled(value, scale);
        unit = scaled(unit, scale);
        const QFontMetricsF valueMetrics(value);
        const qreal baseline = top + QFontMetricsF(valueFont()).ascent();
        const QString valueText = valueMetrics.elidedText(metric_.value, Qt::ElideRight, available);
        painter.setFont(value);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(padding, baseline), valueText);
        const qreal unitLeft = padding + valueMetrics.horizontalAdvance(valueText) + valueUnitSpacing * scale;
        if (showsUnit && unitLeft < width() - padding) {
            const QFontMetricsF unitMetrics(unit);
            painter.setFont(unit);
            painter.setPen(secondary);
            painter.drawText(
                QPointF(unitLeft, baseline),
                unitMetrics.elidedText(metric_.unit, Qt::ElideRight, width() - padding - unitLeft));
        }
        top += QFontMetricsF(valueFont()).height() + spacing;
    }

    if (metric_.coverage) {
        const QFont font = textFont(TextStyle::caption2);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QPointF(padding, top + metrics.ascent()),
                         metrics.elidedText(*metric_.coverage, Qt::ElideRight, available));
    }
}

} // namespace tonwick
