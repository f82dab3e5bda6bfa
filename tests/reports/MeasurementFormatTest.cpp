/*
 * Pins the texts that formatMeasurement and formatFrequency give and the range of dates that
 * isShowableDate accepts. The tests start in the English locale of their fixture, and two of them
 * change the default QLocale to show that the formatters follow it at the next call. Missing and
 * non-finite values both come out as a dash.
 */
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
    // The unit steps up at exactly 1000 and 1000000, so 999999 is still shown in kHz. Up to four
    // decimals are kept and trailing zeros dropped: 0.123456 becomes 0.1235, and 22050 / 1000
    // becomes 22.05.
    const Case cases[] = {
        {44100, "44.1 kHz"},     {48000, "48 kHz"},       {22050, "22.05 kHz"},    {1125, "1.125 kHz"},
        {250, "250 Hz"},         {2822400, "2.8224 MHz"}, {999.99, "999.99 Hz"},   {1000, "1 kHz"},
        {999999, "999.999 kHz"}, {1000000, "1 MHz"},      {0.123456, "0.1235 Hz"}, {0, "0 Hz"},
        {-5, "-5 Hz"},           {100000, "100 kHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFrequency(c.hertz), QString::fromUtf8(c.expected)) << c.hertz;
}

TEST_F(MeasurementFormatTest, ValuesBeyondWhatTheFormattersShowAreAbsent) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (const double value : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(formatMeasurement(value), QStringLiteral("—")) << value;
        EXPECT_EQ(formatFrequency(value), QStringLiteral("—")) << value;
    }
    // Both ends of the range are inclusive to the second. The values near 1.7e308 are finite, so a
    // check for infinity and NaN alone would let them through.
    const struct {
        double unixSeconds;
        bool showable;
    } dates[] = {
        {0, true},
        {-62135596800.0, true},  // 0001-01-01
        {-62135596801.0, false}, // the year before
        {253402300799.0, true},  // 9999-12-31 23:59:59
        {253402300800.0, false}, // 10000-01-01
        {1.7e308, false},
        {-1.7e308, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& date : dates)
        EXPECT_EQ(isShowableDate(Timestamp::fromUnixSeconds(date.unixSeconds)), date.showable)
            << date.unixSeconds;
}

TEST_F(MeasurementFormatTest, FrequencyFollowsLocaleChanges) {
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(formatFrequency(44100), QStringLiteral("44,1 kHz"));
    EXPECT_EQ(formatFrequency(96000), QStringLiteral("96 kHz"));
}

} // namespace
} // namespace tonwick
