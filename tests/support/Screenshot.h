#pragma once
// Screenshots of widget tests, kept in the build tree as artifacts.

#include <QString>
#include <QWidget>

namespace tonwick::test {

// Saves the widget's image as <build folder>/artifacts/<name>.png and returns the path.
QString saveScreenshot(QWidget& widget, const QString& name);

} // namespace tonwick::test
