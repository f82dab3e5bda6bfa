#pragma once
// One analysed track: its identity, measurement, track details and publishing state, with its JSON form and
// the values the catalogue derives from it (missing measurements, format line, display artist, sort keys).

#include "analysis/AudioAuthenticity.h"
#include "platform/Timestamp.h"
#include "platform/json/Json.h"
#include "reports/PublishedInspection.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tonwick {

struct TonwickReport {
    // A file's fingerprint, or for a CD track the Base64 table-of-contents digest, ":" and the track number.
    QString id;
    PublishedInspection::Source source = PublishedInspection::Source::local;
    AudioAuthenticity measurement;
    PublishedInspection::Metadata metadata;
    // Seconds of decoded audio.
    double duration = 0;
    // The analysed file; absent for CD tracks.
    std::optional<QUrl> originalFile;
    // Kept local and never publishable.
    bool isPrivate = false;
    std::optional<QString> publicID;
    std::optional<QString> albumArtist;
    std::optional<bool> awaitingAutomaticPublication;

    // The report of a local file from its analysis: details from the file's tags and name, the private flag
    // from its folders. Never fails.
    static TonwickReport fromAnalysis(const AudioAuthenticity::FileAnalysis& analysis,
                                      const QUrl& originalFile);

    // All ten fields; texts by canonical equivalence, a NaN duration never equal.
    bool operator==(const TonwickReport& other) const;

    // Fails on a non-finite number.
    json::Json toJson() const;
    // Fails on a missing required key, a wrong JSON type, an unknown source or an invalid URL.
    static TonwickReport fromJson(const json::Json& value);

    // Names of the measurements this report lacks, in a fixed order; empty when complete.
    QStringList missingMeasurements() const;
    // Whether the list above is empty, without building it.
    bool isComplete() const;
    // Codec, bit depth, sample rate and channels joined by " · ", e.g. "FLAC · 24-bit · 96 kHz · Stereo".
    QString formatSummary() const;
    // The trimmed album artist when it has text, else the track artist as stored.
    QString displayArtist() const;

    // Sort keys of the track table.
    const QString& titleSortValue() const { return metadata.title; }
    const QString& albumSortValue() const { return metadata.album; }
    const QString& formatSortValue() const { return measurement.codec; }
    Timestamp analyzedSortValue() const;
    qint64 discSortValue() const;
    qint64 trackSortValue() const;
    double plrSortValue() const;
    double psrSortValue() const;
    qint64 drSortValue() const;
};

} // namespace tonwick
