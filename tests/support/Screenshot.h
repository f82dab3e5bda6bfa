#pragma once
// Screenshots of widget tests, kept in the build tree as artifacts; each checks that its image was written
// and is not blank.

#include <QList>
#include <QString>
#include <QWidget>

namespace tonwick::test {

// Saves the widget's image as <build folder>/artifacts/<name>.png and returns the path.
QString saveScreenshot(QWidget& widget, const QString& name);

// Saves the windows as they stand on the screen, each outlined over the ones before it, clipped to the first.
QString saveScreenshot(const QList<QWidget*>& windows, const QString& name);

} // namespace tonwick::test
