#include "interface/common/ApplicationIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tonwick {

QIcon applicationIcon() {
    QSvgRenderer renderer(QStringLiteral(":/application/org.larkmoor.tonwick.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    // Pixmaps rather than the SVG itself: the window icon is handed to the window system as pixmaps, and
    // this needs no image plugin.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap image(side, side);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

} // namespace tonwick
