/*
 * Draws SVG icons from the application's resources as tinted pixmaps. icon() checks that the
 * resource exists and hands a TintedIconEngine to QIcon, which then asks the engine for a picture
 * in the size and mode it needs; paint() goes through pixmap(). The tint is chosen at that moment,
 * so an icon without a fixed colour follows a palette change.
 */
#include "interface/common/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>
#include <optional>

namespace tonwick {
namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// Renders the monochrome SVG and replaces its colour, so one file serves every palette and state.
class TintedIconEngine : public QIconEngine {
public:
    // name is declared before renderer and so is set first; this->name is needed because the
    // parameter has already been moved from.
    TintedIconEngine(QString name, std::optional<QColor> colour)
        : name(std::move(name))
        , colour(colour)
        , renderer(std::make_shared<QSvgRenderer>(resourcePath(this->name))) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Rendered in device pixels to stay sharp: a 16 by 16 rect at ratio 1.5 gives a 24 by 24
        // pixmap.
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        if (!renderer->isValid() || size.isEmpty())
            return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        // SourceIn keeps the alpha already drawn and takes the colour from the fill, so soft edges
        // survive and the SVG's own colours vanish.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint(mode));
        return image;
    }

    // The copy shares the renderer, so the SVG is not parsed again.
    QIconEngine* clone() const override { return new TintedIconEngine(*this); }
    QString key() const override { return QStringLiteral("tonwick-tinted"); }
    QString iconName() override { return name; }
    bool isNull() override { return !renderer->isValid(); }

private:
    QColor tint(QIcon::Mode mode) const {
        const QPalette palette = QGuiApplication::palette();
        if (mode == QIcon::Disabled)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        if (colour)
            return *colour;
        if (mode == QIcon::Selected)
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    QString name;
    std::optional<QColor> colour;
    std::shared_ptr<QSvgRenderer> renderer;
};

} // namespace

bool hasIcon(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QIcon icon(const QString& name) {
    if (!hasIcon(name))
        return {};
    return QIcon(new TintedIconEngine(name, std::nullopt));
}

QIcon icon(const QString& name, const QColor& colour) {
    if (!hasIcon(name))
        return {};
    return QIcon(new TintedIconEngine(name, colour));
}

} // namespace tonwick
