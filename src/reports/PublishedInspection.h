#pragma once
// The payload of one published report, with the track details and the source kind that every report also
// stores. The payload is only written: its builder lives with the publishing client.

#include "platform/json/Json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tonwick {

struct PublishedInspection {
    enum class Source { local, cd };

    // Track details; every field may be edited. Texts compare by canonical equivalence.
    struct Metadata {
        QString title;
        QString artist;
        QString album;
        std::optional<qint64> trackNumber;
        std::optional<qint64> discNumber;
        std::optional<qint64> year;
        QStringList catalogNumbers;

        bool operator==(const Metadata& other) const;

        // Title, artist, album and catalogNumbers are required; the numbers may be absent or null.
        json::Json toJson() const;
        static Metadata fromJson(const json::Json& value);
    };

    struct Spectrum {
        double bandWidth = 250;
        double nyquist = 0;
        std::vector<double> decibels;
        std::optional<double> possibleSourceRate;

        bool operator==(const Spectrum&) const = default;
        json::Json toJson() const;
    };

    // 64 lower-case hexadecimal characters keyed by the publishing key; see makePublishedInspection.
    QString id;
    Source source = Source::local;
    QString title;
    QString artist;
    QString album;
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    std::optional<qint64> year;
    QStringList catalogNumbers;
    QString codec;
    double sampleRate = 0;
    std::optional<QString> bitDepth;
    int channels = 0;
    double plr = 0;
    double psr = 0;
    int dr = 0;
    double lra = 0;
    double loudness = 0;
    double peak = 0;
    // Seconds since 1970-01-01 00:00:00 UTC, unlike every other stored date.
    std::optional<double> measuredAt;
    bool assessedCutoff = false;
    bool decodedDSD = false;
    Spectrum spectrum;

    bool operator==(const PublishedInspection&) const = default;

    // Absent optionals are left out; a non-finite number fails to encode.
    json::Json toJson() const;
};

// "local" or "cd".
QString sourceText(PublishedInspection::Source source);
std::optional<PublishedInspection::Source> sourceFromText(const QString& text);

} // namespace tonwick
