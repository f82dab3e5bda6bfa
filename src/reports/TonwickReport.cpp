/*
 * Builds reports, stores them as JSON and derives what the catalogue shows and sorts by. A report
 * comes either from a fresh analysis through fromAnalysis or from a file through fromJson, which
 * reads back the keys toJson writes. The derived values are computed from the fields on each call
 * and nothing is cached, so they follow a changed field at once. A missing measurement becomes an
 * extreme sort key, which keeps the sort methods free of optionals.
 */
#include "reports/TonwickReport.h"

#include "platform/text/TextOrder.h"
#include "reports/MeasurementFormat.h"
#include "reports/PrivateLocation.h"
#include "reports/PublishedInspectionSourceCoding.h"
#include "reports/TagMapping.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tonwick {
namespace {

// Two absent texts are equal, but an absent text differs from a present empty one.
bool equivalent(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b)
        return !a && !b;
    return canonicallyEquivalent(*a, *b);
}

// Codecs and bit depths take a handful of values over a whole library: each thread that decodes reports
// hands out one shared text per value it has seen, so that a library holds a few of them, not one per report.
void shareRepeatedText(QString& text) {
    // The limit keeps the linear search short and the list bounded. Once 16 values are known, a
    // new one simply keeps its own storage.
    constexpr qsizetype mostValues = 16;
    // One list per thread needs no lock; the price is that two decoding threads may each hold a
    // copy of the same value.
    thread_local QList<QString> seen;
    for (const QString& value : std::as_const(seen)) {
        if (value == text) {
            // The characters are already equal; the assignment matters because QString shares its
            // buffer, so the copy just decoded is released.
            text = value;
            return;
        }
    }
    if (seen.size() < mostValues)
        seen.append(text);
}

QString channelsText(int channels) {
    if (channels == 1)
        return QStringLiteral("Mono");
    if (channels == 2)
        return QStringLiteral("Stereo");
    return QString::number(channels) + QStringLiteral(" channels");
}

} // namespace

TonwickReport TonwickReport::fromAnalysis(const AudioAuthenticity::FileAnalysis& analysis, const QUrl& file) {
    // Normalised once for both metadataFromTags and albumArtistFromTags, which look up lower-case
    // keys only.
    const QMap<QString, QString> tags = normalizedTags(analysis.tags);
    TonwickReport report;
    report.id = analysis.report.fingerprint;
    report.source = PublishedInspection::Source::local;
    report.measurement = analysis.report;
    report.metadata = metadataFromTags(tags, file);
    report.duration = analysis.duration;
    report.originalFile = file;
    // Decided from the location at analysis time and then stored; fromJson reads the stored flag
    // and does not work it out again.
    report.isPrivate = isPrivateLocation(file);
    report.albumArtist = albumArtistFromTags(tags);
    return report;
}

// A new field has to be added here by hand, as well as in toJson and fromJson; otherwise reports
// differing only in that field compare equal.
bool TonwickReport::operator==(const TonwickReport& other) const {
    return canonicallyEquivalent(id, other.id) && source == other.source &&
           measurement == other.measurement && metadata == other.metadata && duration == other.duration &&
           originalFile == other.originalFile && isPrivate == other.isPrivate &&
           equivalent(publicID, other.publicID) && equivalent(albumArtist, other.albumArtist) &&
           awaitingAutomaticPublication == other.awaitingAutomaticPublication;
}

// The key names are the file format. Renaming one here also needs fromJson changed, and reports
// already saved would lack the new key.
json::Json TonwickReport::toJson() const {
    json::Json object = json::Json::object();
    json::write(object, "id", id);
    json::write(object, "source", source);
    json::write(object, "measurement", measurement);
    json::write(object, "metadata", metadata);
    json::write(object, "duration", duration);
    json::writeOptional(object, "originalFile", originalFile);
    json::write(object, "isPrivate", isPrivate);
    json::writeOptional(object, "publicID", publicID);
    json::writeOptional(object, "albumArtist", albumArtist);
    json::writeOptional(object, "awaitingAutomaticPublication", awaitingAutomaticPublication);
    return object;
}

TonwickReport TonwickReport::fromJson(const json::Json& value) {
    json::requireObject(value, "TonwickReport");
    TonwickReport report;
    // Read before the measurement because the fingerprint is compared with it below. When the two
    // match, the fingerprint is reassigned from id so that both share one buffer.
    report.id = json::read<QString>(value, "id");
    report.source = json::read<PublishedInspection::Source>(value, "source");
    report.measurement = json::read<AudioAuthenticity>(value, "measurement");
    shareRepeatedText(report.measurement.codec);
    if (report.measurement.bitDepth)
        shareRepeatedText(*report.measurement.bitDepth);
    // A local file's fingerprint is its identity.
    if (report.measurement.fingerprint == report.id)
        report.measurement.fingerprint = report.id;
    report.metadata = json::read<PublishedInspection::Metadata>(value, "metadata");
    report.duration = json::read<double>(value, "duration");
    report.originalFile = json::readOptional<QUrl>(value, "originalFile");
    report.isPrivate = json::read<bool>(value, "isPrivate");
    report.publicID = json::readOptional<QString>(value, "publicID");
    report.albumArtist = json::readOptional<QString>(value, "albumArtist");
    // Three states survive loading: absent, false and true. Equality also tells absent from false.
    report.awaitingAutomaticPublication = json::readOptional<bool>(value, "awaitingAutomaticPublication");
    return report;
}

// Without trackDynamics both "Minimum PSR" and "Classic DR" are listed, since both values live in
// it. A spectrum that is present but has no decibel values counts as missing.
QStringList TonwickReport::missingMeasurements() const {
    const AudioAuthenticity& m = measurement;
    QStringList missing;
    if (!m.measurementSummary().plr)
        missing << QStringLiteral("PLR");
    if (!m.trackDynamics || !m.trackDynamics->minimumPSR)
        missing << QStringLiteral("Minimum PSR");
    if (!m.trackDynamics || !m.trackDynamics->classicDR)
        missing << QStringLiteral("Classic DR");
    if (!m.loudnessRange)
        missing << QStringLiteral("Loudness range");
    if (!m.integratedLoudness)
        missing << QStringLiteral("Integrated loudness");
    if (!m.truePeak)
        missing << QStringLiteral("True peak");
    if (!m.spectrum || m.spectrum->decibels.empty())
        missing << QStringLiteral("Frequency spectrum");
    return missing;
}

// Asks for a finite true peak and integrated loudness in place of the PLR that missingMeasurements
// takes from the summary. The presence tests come first, so neither optional is dereferenced while
// empty. A newly required measurement belongs in both methods.
bool TonwickReport::isComplete() const {
    const AudioAuthenticity& m = measurement;
    return m.truePeak && m.integratedLoudness && std::isfinite(*m.truePeak) &&
           std::isfinite(*m.integratedLoudness) && m.trackDynamics && m.trackDynamics->minimumPSR &&
           m.trackDynamics->classicDR && m.loudnessRange && m.spectrum && !m.spectrum->decibels.empty();
}

QString TonwickReport::formatSummary() const {
    QStringList parts{measurement.codec};
    // An absent bit depth is left out along with its separator: "FLAC · 96 kHz · Stereo".
    if (measurement.bitDepth)
        parts << *measurement.bitDepth;
    parts << formatFrequency(measurement.sampleRate) << channelsText(measurement.channels);
    return parts.join(QStringLiteral(" · "));
}

QString TonwickReport::displayArtist() const {
    if (albumArtist) {
        // Tags are already trimmed by normalizedTags, but a report read from JSON may hold a blank
        // album artist, which must not hide the track artist.
        QString trimmed = albumArtist->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return metadata.artist;
}

// An undated report sorts as the oldest, so it comes last when the newest are first.
Timestamp TonwickReport::analyzedSortValue() const {
    return measurement.measuredAt.value_or(Timestamp::distantPast());
}

// Tracks without a disc number sort together with those of disc 1.
qint64 TonwickReport::discSortValue() const {
    return metadata.discNumber.value_or(1);
}

// Unnumbered tracks follow the numbered ones in ascending order.
qint64 TonwickReport::trackSortValue() const {
    return metadata.trackNumber.value_or(std::numeric_limits<qint64>::max());
}

// Negative infinity places a report without a PLR below every finite value.
double TonwickReport::plrSortValue() const {
    return measurement.measurementSummary().plr.value_or(-std::numeric_limits<double>::infinity());
}

double TonwickReport::psrSortValue() const {
    if (measurement.trackDynamics && measurement.trackDynamics->minimumPSR)
        return *measurement.trackDynamics->minimumPSR;
    return -std::numeric_limits<double>::infinity();
}

qint64 TonwickReport::drSortValue() const {
    if (measurement.trackDynamics && measurement.trackDynamics->classicDR)
        return *measurement.trackDynamics->classicDR;
    // Integers have no infinity, so the lowest value plays the part it has in plrSortValue.
    return std::numeric_limits<qint64>::min();
}

} // namespace tonwick
