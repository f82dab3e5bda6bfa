/*
 * Draws a ring of spokes whose darkest one advances with a timer. The timer runs only between the
 * show and hide events, so a hidden spinner causes no repaints, and it resumes from the step where
 * it stopped.
 */
#include "interface/common/BusyIndicator.h"

#include <QPainter>

#include <cmath>

namespace tonwick {
namespace {
constexpr int spokes = 12;
}

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter) {
    setFixedSize(diameter, diameter);
    // Twelve steps of 80 ms make one turn in 960 ms.
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = std::min(width(), height()) / 2.0;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is darkest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        // Opacity falls from 0.9 at age 0 to about 0.21 at age 11, so the oldest spoke stays
        // visible.
        colour.setAlphaF(0.15 + 0.75 * (1.0 - age / double(spokes)));
        QPen pen(colour, std::max(1.5, radius / 4.5), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / spokes;
        // Spoke 0 points up and the others follow clockwise, because y grows downwards.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * radius * 0.45, direction * radius * 0.9);
    }
}

void BusyIndicator::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace tonwick
