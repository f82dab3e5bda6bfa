#pragma once
// Small report values for the report tests.

#include "reports/TonwickReport.h"

#include <QCryptographicHash>

namespace tonwick::test {

// A complete local FLAC report whose identity is the SHA-256 of the given seed.
inline TonwickReport sampleReport(const QString& seed, const QString& album = QStringLiteral("Album"),
                                  const QString& artist = QStringLiteral("Artist")) {
    TonwickReport report;
    report.id =
        QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).toHex());
    AudioAuthenticity& m = report.measurement;
    m.codec = QStringLiteral("FLAC");
    m.sampleRate = 44100;
    m.bitDepth = QStringLiteral("16-bit");
    m.channels = 2;
    m.spectrum = AudioAuthenticity::Spectrum{{0.0, -3.5, -20.25}, 22050, std::nullopt};
    m.integratedLoudness = -9.0;
    m.loudnessRange = 5.5;
    m.truePeak = -0.5;
    m.fileStamp = {1234, Timestamp{700000000.5}};
    m.fingerprint = report.id;
    m.trackDynamics = AudioAuthenticity::TrackDynamics{7.25, 8};
    m.measuredAt = Timestamp{780000000.125};
    report.metadata = {seed, artist, album, 1, std::nullopt, 2009, {}};
    report.duration = 180.5;
    report.originalFile = QUrl::fromLocalFile("/music/" + seed + ".flac");
    return report;
}

} // namespace tonwick::test
