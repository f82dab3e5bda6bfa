/*
 * Prepares the environment before creating the QCoreApplication, which lives until the tests have
 * finished.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tonwick::test::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return tonwick::test::runAllTests();
}
