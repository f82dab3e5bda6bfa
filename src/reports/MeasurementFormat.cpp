/*
 * Turns measured values into display text and tests whether a date can be shown. Both formatters
 * answer "—" for non-finite input before any locale work.
 */
#include "reports/MeasurementFormat.h"

#include <QLocale>

#include <cmath>

namespace tonwick {

QString formatMeasurement(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    return QLocale().toString(*value, 'f', 1);
}

QString formatFrequency(double hertz) {
    if (!std::isfinite(hertz))
        return QStringLiteral("—");
    double number = hertz;
    QString unit = QStringLiteral("Hz");
    // The larger unit is tested first, because a value of 1,000,000 or more would also pass the
    // kHz test.
    if (hertz >= 1'000'000) {
        number = hertz / 1'000'000;
        unit = QStringLiteral("MHz");
    } else if (hertz >= 1000) {
        number = hertz / 1000;
        unit = QStringLiteral("kHz");
    }
    const QLocale locale;
    QString text = locale.toString(number, 'f', 4);
    // Trailing zeros of the fraction, then a bare decimal separator, are dropped.
    const QString decimalPoint = locale.decimalPoint();
    const qsizetype separator = text.lastIndexOf(decimalPoint);
    if (separator >= 0) {
        const QString zero = locale.zeroDigit();
        // 250 Hz is written "250.0000": four zeros go here, then the separator below, leaving
        // "250". The separator ends the loop, so zeros of the whole part stay.
        while (text.endsWith(zero) && text.size() - zero.size() >= separator + decimalPoint.size())
            text.chop(zero.size());
        if (text.endsWith(decimalPoint))
            text.chop(decimalPoint.size());
    }
    return text + u' ' + unit;
}

bool isShowableDate(Timestamp date) {
    // 0001-01-01 and 10000-01-01, 00:00 UTC, in Unix seconds.
    constexpr double firstShowable = -62'135'596'800.0;
    constexpr double pastLastShowable = 253'402'300'800.0;
    const double seconds = date.unixSeconds();
    // The upper bound is exclusive, and a NaN fails both comparisons.
    return seconds >= firstShowable && seconds < pastLastShowable;
}

} // namespace tonwick
