#pragma once
// Report values for tests: a complete measurement and identities derived from a seed text.

#include "analysis/AudioAuthenticity.h"

#include <QCryptographicHash>
#include <QString>

namespace tonwick::test {

// The lower-case hexadecimal SHA-256 of the seed's UTF-8 bytes: a file-report identity.
inline QString seedDigest(const QString& seed) {
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A complete 44.1 kHz FLAC measurement without a measurement date.
inline AudioAuthenticity completeMeasurement(const QString& fingerprint) {
    AudioAuthenticity m;
    m.codec = QStringLiteral("FLAC");
    m.sampleRate = 44100;
    m.bitDepth = QStringLiteral("16-bit");
    m.channels = 2;
    m.spectrum = AudioAuthenticity::Spectrum{{0.0, -3.5, -20.25}, 22050, std::nullopt};
    m.integratedLoudness = -9.0;
    m.loudnessRange = 5.5;
    m.truePeak = -0.5;
    m.fileStamp = {1234, Timestamp{700000000.5}};
    m.fingerprint = fingerprint;
    m.trackDynamics = AudioAuthenticity::TrackDynamics{7.25, 8};
    return m;
}

} // namespace tonwick::test
