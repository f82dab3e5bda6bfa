#include "reports/MeasurementFormat.h"
#include "support/EnglishLocale.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonwick {
namespace {

using MeasurementFormatTest = test::EnglishLocaleTest;

TEST_F(MeasurementFormatTest, MeasurementHasOneFractionDigitInTheCurrentLocale) {
    EXPECT_EQ(formatMeasurement(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatMeasurement(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(formatMeasurement(-14.04), QStringLiteral("-14.0"));
    EXPECT_EQ(formatMeasurement(1234.56), QStringLiteral("1,234.6"));
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(formatMeasurement(-14.04), QStringLiteral("-14,0"));
}

TEST_F(MeasurementFormatTest, FrequencyUnitFollowsTheMagnitude) {
    struct Case {
        double hertz;
        const char* expected;
    };
    const Case cases[] = {
        {44100, "44.1 kHz"},     {48000, "48 kHz"},       {22050, "22.05 kHz"},    {1125, "1.125 kHz"},
        {250, "250 Hz"},         {2822400, "2.8224 MHz"}, {999.99, "999.99 Hz"},   {1000, "1 kHz"},
        {999999, "999.999 kHz"}, {1000000, "1 MHz"},      {0.123456, "0.1235 Hz"}, {0, "0 Hz"},
        {-5, "-5 Hz"},           {100000, "100 kHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFrequency(c.hertz), QString::fromUtf8(c.expected)) << c.hertz;
    EXPECT_TRUE(formatFrequency(std::numeric_limits<double>::quiet_NaN()).endsWith(QStringLiteral(" Hz")));
}

TEST_F(MeasurementFormatTest, FrequencyFollowsLocaleChanges) {
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(formatFrequency(44100), QStringLiteral("44,1 kHz"));
    EXPECT_EQ(formatFrequency(96000), QStringLiteral("96 kHz"));
}

} // namespace
} // namespace tonwick
