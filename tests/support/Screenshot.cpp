/*
 * Grabs widgets into pixmaps and saves them as PNG files in an artifacts folder that is created on
 * demand. Both variants process pending events before grabbing, and a failed save is reported as a
 * test failure while the path is still returned.
 */
#include "support/Screenshot.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace tonwick::test {
namespace {

QString artifactPath(const QString& name) {
    const QString folder = (buildFolder().isEmpty() ? testRoot() : buildFolder()) + "/artifacts";
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}

} // namespace

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString path = artifactPath(name);
    // Lets pending layout requests settle first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(path));
    return path;
}

QString saveScreenshot(const QList<QWidget*>& windows, const QString& name) {
    const QString path = artifactPath(name);
    QCoreApplication::processEvents();
    if (windows.isEmpty())
        return path;
    QPixmap image = windows.first()->grab();
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    for (QWidget* window : windows.mid(1)) {
        // Positions are relative to the first window: with that one at (100, 50), a window at
        // (130, 90) is drawn at (30, 40).
        const QRect place = window->geometry().translated(-windows.first()->geometry().topLeft());
        painter.drawPixmap(place.topLeft(), window->grab());
        // An outline reaches one pixel beyond its rectangle's right and bottom, so moving only the
        // top left corner out frames the image without covering it.
        painter.drawRect(place.adjusted(-1, -1, 0, 0));
    }
    painter.end();
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace tonwick::test
