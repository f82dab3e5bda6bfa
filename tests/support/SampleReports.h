#pragma once
// Report values for tests: a complete measurement, identities derived from a seed text, and the one report
// factory, which takes the fields a test cares about.

#include "analysis/AudioAuthenticity.h"
#include "reports/TonwickReport.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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
    std::vector<double> decibels(88, -100.0);
    decibels[0] = 0.0;
    decibels[1] = -3.5;
    decibels[2] = -20.25;
    m.spectrum = AudioAuthenticity::Spectrum{std::move(decibels), 22050, std::nullopt};
    m.integratedLoudness = -9.0;
    m.loudnessRange = 5.5;
    m.truePeak = -0.5;
    m.fileStamp = {1234, Timestamp{700000000.5}};
    m.fingerprint = fingerprint;
    m.trackDynamics = AudioAuthenticity::TrackDynamics{7.25, 8};
    return m;
}

// The details a test report differs in; the rest is a complete measurement of a 44.1 kHz FLAC file.
struct ReportSpec {
    // Gives the identity and fingerprint (its SHA-256) and, unless a title is given, the title.
    QString seed = {};
    QString title = {};
    QString artist = QStringLiteral("Artist");
    QString album = QStringLiteral("Album");
    std::optional<qint64> trackNumber = 1;
    std::optional<qint64> discNumber = std::nullopt;
    std::optional<qint64> year = 2009;
    QStringList catalogNumbers = {};
    // Seconds since the reference date; undated when absent.
    std::optional<double> measuredAt = 780000000.125;
    // A CD report's identity is the disc's (from the album) and the track number; it has no original file.
    PublishedInspection::Source source = PublishedInspection::Source::local;
    QString codec = QStringLiteral("FLAC");
    std::optional<QString> albumArtist = std::nullopt;
};

inline TonwickReport makeReport(const ReportSpec& spec) {
    TonwickReport report;
    const QString digest = seedDigest(spec.seed);
    report.source = spec.source;
    if (spec.source == PublishedInspection::Source::cd)
        report.id = QString::fromLatin1(
                        QCryptographicHash::hash("disc:" + spec.album.toUtf8(), QCryptographicHash::Sha256)
                            .toBase64()) +
                    u':' + QString::number(spec.trackNumber.value_or(1));
    else
        report.id = digest;
    report.measurement = completeMeasurement(digest);
    report.measurement.codec = spec.codec;
    if (spec.measuredAt)
        report.measurement.measuredAt = Timestamp{*spec.measuredAt};
    report.metadata = {spec.title.isEmpty() ? spec.seed : spec.title,
                       spec.artist,
                       spec.album,
                       spec.trackNumber,
                       spec.discNumber,
                       spec.year,
                       spec.catalogNumbers};
    report.duration = 180.5;
    if (spec.source == PublishedInspection::Source::local)
        report.originalFile = QUrl::fromLocalFile("/music/" + spec.seed + ".flac");
    report.albumArtist = spec.albumArtist;
    return report;
}

} // namespace tonwick::test
