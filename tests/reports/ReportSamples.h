#pragma once
// Small report values for the report tests.

#include "reports/TonwickReport.h"
#include "support/SampleReports.h"

namespace tonwick::test {

// A complete local FLAC report whose identity is the SHA-256 of the given seed.
inline TonwickReport sampleReport(const QString& seed, const QString& album = QStringLiteral("Album"),
                                  const QString& artist = QStringLiteral("Artist")) {
    TonwickReport report;
    report.id = seedDigest(seed);
    report.measurement = completeMeasurement(report.id);
    report.measurement.measuredAt = Timestamp{780000000.125};
    report.metadata = {seed, artist, album, 1, std::nullopt, 2009, {}};
    report.duration = 180.5;
    report.originalFile = QUrl::fromLocalFile("/music/" + seed + ".flac");
    return report;
}

} // namespace tonwick::test
