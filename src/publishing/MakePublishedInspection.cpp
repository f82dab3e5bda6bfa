/*
 * Turns a report's metadata and audio measurement into the payload for publication, or into
 * nothing when a required measurement is absent. That check comes first, so the assembly after it
 * can read the required values directly. Text passes through cleanedPayloadText with a limit for
 * each field, and track, disc and year numbers pass through inRange. A faulty optional detail
 * therefore costs only that detail and never the whole payload.
 */
#include "publishing/MakePublishedInspection.h"

#include "publishing/PayloadText.h"

#include <cmath>

namespace tonwick {
namespace {

// The text limits count Unicode scalars, as cleanedPayloadText does, not bytes or UTF-16 units;
// catalogNumberCount limits list entries.
constexpr qsizetype detailLimit = 2048;
constexpr qsizetype catalogNumberLimit = 256;
constexpr qsizetype catalogNumberCount = 32;
constexpr qsizetype codecLimit = 64;
constexpr qsizetype bitDepthLimit = 32;

// Both bounds are allowed. A number outside them becomes absent and is not clamped: track 0 is
// dropped, not published as 1.
std::optional<qint64> inRange(const std::optional<qint64>& number, qint64 lowest, qint64 highest) {
    if (number && *number >= lowest && *number <= highest)
        return number;
    return std::nullopt;
}

QStringList cleanedCatalogNumbers(const QStringList& numbers) {
    QStringList cleaned;
    // The count is limited before cleaning, so entries that turn out empty still use up places:
    // with 40 numbers of which the first 32 are blank, the result is empty. The min is needed
    // because first requires a count no greater than the list's size.
    for (const QString& number : numbers.first(std::min(numbers.size(), catalogNumberCount))) {
        QString text = cleanedPayloadText(number, catalogNumberLimit);
        if (!text.isEmpty())
            cleaned.append(std::move(text));
    }
    return cleaned;
}

QString publishedIdentifier(const QString& reportID, PublishedInspection::Source source,
                            const SigningKey& key) {
    // The source is part of the message, so the same report identity under two sources gives two
    // identifiers. The same identity, source and key give the same identifier each time, so
    // changing this text or the key changes the identifier of reports already published.
    const QByteArray message = (sourceText(source) + u':' + reportID).toUtf8();
    return hexByteStrings(key.authenticationCode(message)).join(QString());
}

} // namespace

std::optional<PublishedInspection> makePublishedInspection(const QString& reportID,
                                                           PublishedInspection::Source source,
                                                           const PublishedInspection::Metadata& metadata,
                                                           const AudioAuthenticity& measurement,
                                                           const SigningKey& key) {
    const auto& peak = measurement.truePeak;
    const auto& loudness = measurement.integratedLoudness;
    const auto& dynamics = measurement.trackDynamics;
    // These checks guard the dereferences below; a new required value needs its own check here.
    // Peak and loudness must also be finite because plr is computed from them.
    if (!peak || !loudness || !std::isfinite(*peak) || !std::isfinite(*loudness) || !dynamics ||
        !dynamics->minimumPSR || !dynamics->classicDR || !measurement.loudnessRange || !measurement.spectrum)
        return std::nullopt;

    PublishedInspection payload;
    payload.id = publishedIdentifier(reportID, source, key);
    payload.source = source;
    payload.title = cleanedPayloadText(metadata.title, detailLimit);
    payload.artist = cleanedPayloadText(metadata.artist, detailLimit);
    payload.album = cleanedPayloadText(metadata.album, detailLimit);
    payload.trackNumber = inRange(metadata.trackNumber, 1, 9999);
    payload.discNumber = inRange(metadata.discNumber, 1, 999);
    payload.year = inRange(metadata.year, 1000, 9999);
    payload.catalogNumbers = cleanedCatalogNumbers(metadata.catalogNumbers);
    payload.codec = cleanedPayloadText(measurement.codec, codecLimit);
    payload.sampleRate = measurement.sampleRate;
    if (measurement.bitDepth)
        payload.bitDepth = cleanedPayloadText(*measurement.bitDepth, bitDepthLimit);
    payload.channels = measurement.channels;
    // The peak's distance above the loudness, never negative: a peak of -1.0 and a loudness of
    // -14.0 give 13.0, while a peak below the loudness gives 0.0.
    payload.plr = std::max(*peak - *loudness, 0.0);
    payload.psr = *dynamics->minimumPSR;
    payload.dr = *dynamics->classicDR;
    payload.lra = *measurement.loudnessRange;
    payload.loudness = *loudness;
    payload.peak = *peak;
    // Without a measurement time the field keeps its initial state, and the payload is still
    // built.
    if (measurement.measuredAt)
        payload.measuredAt = measurement.measuredAt->unixSeconds();
    payload.assessedCutoff = measurement.assessedCutoff;
    payload.decodedDSD = measurement.decodedDSD;
    payload.spectrum.nyquist = measurement.spectrum->nyquist;
    payload.spectrum.decibels = measurement.spectrum->decibels;
    payload.spectrum.possibleSourceRate = measurement.spectrum->possibleSourceRate;
    return payload;
}

} // namespace tonwick
