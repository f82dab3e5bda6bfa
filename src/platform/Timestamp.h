#pragma once
// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form every stored date takes.

#include <QDateTime>

#include <compare>
#include <limits>

namespace tonwick {

struct Timestamp {
    // Unix time of the reference date.
    static constexpr double referenceDateUnixSeconds = 978307200.0;

    double secondsSinceReferenceDate = 0;

    auto operator<=>(const Timestamp&) const = default;

    // The earliest representable date: undated things sort as this.
    static constexpr Timestamp distantPast() { return {std::numeric_limits<double>::lowest()}; }

    static Timestamp now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }
    static constexpr Timestamp fromUnixSeconds(double seconds) {
        return {seconds - referenceDateUnixSeconds};
    }
    static Timestamp fromDateTime(const QDateTime& dateTime) {
        return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
    }

    constexpr double unixSeconds() const { return secondsSinceReferenceDate + referenceDateUnixSeconds; }
    QDateTime toDateTime() const {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixSeconds() * 1000.0), Qt::UTC);
    }
};

} // namespace tonwick
