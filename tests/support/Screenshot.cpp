/*
 * Draws widgets into pixmaps, saves them as PNG files and reads each file back, so the check
 * covers what reached the disk and not the pixmap in memory. Failures are recorded with
 * GoogleTest, and the path is returned even then.
 */
#include "support/Screenshot.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace tonwick::test {
namespace {

QString artifactPath(const QString& name) {
    // Without a build folder the images go below the test root, which is removed when the run
    // ends.
    const QString folder = (buildFolder().isEmpty() ? testRoot() : buildFolder()) + "/artifacts";
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}

// A blank image, all one colour, means the widget drew nothing.
void expectDrawnImageAt(const QString& path) {
    const QImage image(path);
    // Ends only this helper on failure; reading pixel (0, 0) below needs a loaded image.
    ASSERT_FALSE(image.isNull()) << "no image was written to " << path.toStdString();
    const QRgb first = image.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != first;
    EXPECT_TRUE(drawn) << path.toStdString() << " is blank";
}

} // namespace

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString path = artifactPath(name);
    // Lets pending layout requests settle first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(path));
    expectDrawnImageAt(path);
    return path;
}

QString saveScreenshot(const QList<QWidget*>& windows, const QString& name) {
    const QString path = artifactPath(name);
    QCoreApplication::processEvents();
    // An empty list writes no file and checks nothing, though a path is still returned.
    if (windows.isEmpty())
        return path;
    QPixmap image = windows.first()->grab();
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    for (QWidget* window : windows.mid(1)) {
        // Positions are taken relative to the first window: with it at (100, 50), a window at
        // (130, 90) is drawn at (30, 40).
        const QRect place = window->geometry().translated(-windows.first()->geometry().topLeft());
        painter.drawPixmap(place.topLeft(), window->grab());
        // The one-pixel outline runs just outside the window's image, so it hides none of it.
        painter.drawRect(place.adjusted(-1, -1, 0, 0));
    }
    painter.end();
    EXPECT_TRUE(image.save(path));
    expectDrawnImageAt(path);
    return path;
}

} // namespace tonwick::test
