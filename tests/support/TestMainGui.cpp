/*
 * Runs the tests under a QApplication that needs no display.
 */
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QStyleFactory>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tonwick::test::prepareEnvironment();
    // Must precede the QApplication, which loads its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    return tonwick::test::runAllTests();
}
