#include "support/Screenshot.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace tonwick::test {

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = (buildFolder().isEmpty() ? testRoot() : buildFolder()) + "/artifacts";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    // Lets pending layout requests settle first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(path));
    return path;
}

} // namespace tonwick::test
