#pragma once
// The track details and the source kind that every report stores and every published payload carries.
// The payload itself comes with the publishing client; these two parts are shared with the report record.

#include "analysis/JsonCoding.h"

#include <QString>
#include <QStringList>

#include <optional>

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
};

// "local" or "cd".
QString sourceText(PublishedInspection::Source source);
std::optional<PublishedInspection::Source> sourceFromText(const QString& text);

namespace json {

// A source is coded as its bare text; any other text fails to decode.
template <> struct Coding<PublishedInspection::Source> {
    static PublishedInspection::Source decode(const Json& value, std::string_view key) {
        if (const auto source = sourceFromText(Coding<QString>::decode(value, key)))
            return *source;
        wrongType(key, "\"local\" or \"cd\"", value);
    }
    static Json encode(PublishedInspection::Source value, std::string_view key) {
        return Coding<QString>::encode(sourceText(value), key);
    }
};

} // namespace json
} // namespace tonwick
