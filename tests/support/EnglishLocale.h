#pragma once
// Tests whose texts and orders are those of US English, whatever the machine's locale; the default locale
// is restored afterwards.

#include <QLocale>
#include <gtest/gtest.h>

namespace tonwick::test {

class EnglishLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale("en_US")); }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

} // namespace tonwick::test
