/*
 * Writes the published payload and the track details as JSON, and reads the details and the source
 * kind back. The JSON helpers find the coding of a source in the included coding header, which
 * calls sourceText and sourceFromText here, so these two must stay inverse to each other. The
 * payload and its spectrum are only written; the metadata goes both ways, so its two functions
 * must agree on keys and types.
 */
#include "reports/PublishedInspection.h"

#include "platform/text/TextOrder.h"
#include "reports/PublishedInspectionSourceCoding.h"

#include <vector>

namespace tonwick {

// Every value other than cd comes out as "local", so a new enumerator would need its own text here
// and in sourceFromText.
QString sourceText(PublishedInspection::Source source) {
    return source == PublishedInspection::Source::cd ? QStringLiteral("cd") : QStringLiteral("local");
}

// The match is exact and case-sensitive: "CD" gives none, which the JSON coding turns into a
// decoding error.
std::optional<PublishedInspection::Source> sourceFromText(const QString& text) {
    if (text == u"local")
        return PublishedInspection::Source::local;
    if (text == u"cd")
        return PublishedInspection::Source::cd;
    return std::nullopt;
}

// An "é" stored as one scalar equals an "e" followed by a combining acute accent. The payload's
// defaulted equality differs: it compares its texts unit by unit. The list sizes are compared here
// first, so that the loop below can index both lists.
bool PublishedInspection::Metadata::operator==(const Metadata& other) const {
    if (!canonicallyEquivalent(title, other.title) || !canonicallyEquivalent(artist, other.artist) ||
        !canonicallyEquivalent(album, other.album) || trackNumber != other.trackNumber ||
        discNumber != other.discNumber || year != other.year ||
        catalogNumbers.size() != other.catalogNumbers.size())
        return false;
    // Compared position by position, so the same numbers in another order make the metadata
    // unequal.
    for (qsizetype i = 0; i < catalogNumbers.size(); ++i) {
        if (!canonicallyEquivalent(catalogNumbers[i], other.catalogNumbers[i]))
            return false;
    }
    return true;
}

json::Json PublishedInspection::Metadata::toJson() const {
    json::Json object = json::Json::object();
    json::write(object, "title", title);
    json::write(object, "artist", artist);
    json::write(object, "album", album);
    json::writeOptional(object, "trackNumber", trackNumber);
    json::writeOptional(object, "discNumber", discNumber);
    json::writeOptional(object, "year", year);
    // Written from a std::vector, the same type that fromJson reads the list back as.
    json::write(object, "catalogNumbers", std::vector<QString>(catalogNumbers.begin(), catalogNumbers.end()));
    return object;
}

PublishedInspection::Metadata PublishedInspection::Metadata::fromJson(const json::Json& value) {
    // Refuses a value that is not an object before any field is looked up in it.
    json::requireObject(value, "Metadata");
    Metadata metadata;
    metadata.title = json::read<QString>(value, "title");
    metadata.artist = json::read<QString>(value, "artist");
    metadata.album = json::read<QString>(value, "album");
    metadata.trackNumber = json::readOptional<qint64>(value, "trackNumber");
    metadata.discNumber = json::readOptional<qint64>(value, "discNumber");
    metadata.year = json::readOptional<qint64>(value, "year");
    const auto numbers = json::read<std::vector<QString>>(value, "catalogNumbers");
    metadata.catalogNumbers = QStringList(numbers.begin(), numbers.end());
    return metadata;
}

json::Json PublishedInspection::Spectrum::toJson() const {
    json::Json object = json::Json::object();
    json::write(object, "bandWidth", bandWidth);
    json::write(object, "nyquist", nyquist);
    json::write(object, "decibels", decibels);
    json::writeOptional(object, "possibleSourceRate", possibleSourceRate);
    return object;
}

// These keys are what the service receives; renaming a member of the struct must leave them as
// they are.
json::Json PublishedInspection::toJson() const {
    json::Json object = json::Json::object();
    json::write(object, "id", id);
    json::write(object, "source", source);
    json::write(object, "title", title);
    json::write(object, "artist", artist);
    json::write(object, "album", album);
    json::writeOptional(object, "trackNumber", trackNumber);
    json::writeOptional(object, "discNumber", discNumber);
    json::writeOptional(object, "year", year);
    json::write(object, "catalogNumbers", std::vector<QString>(catalogNumbers.begin(), catalogNumbers.end()));
    json::write(object, "codec", codec);
    json::write(object, "sampleRate", sampleRate);
    json::writeOptional(object, "bitDepth", bitDepth);
    json::write(object, "channels", channels);
    json::write(object, "plr", plr);
    json::write(object, "psr", psr);
    json::write(object, "dr", dr);
    json::write(object, "lra", lra);
    json::write(object, "loudness", loudness);
    json::write(object, "peak", peak);
    json::writeOptional(object, "measuredAt", measuredAt);
    json::write(object, "assessedCutoff", assessedCutoff);
    json::write(object, "decodedDSD", decodedDSD);
    // The spectrum builds its own object, so it is assigned directly instead of going through
    // json::write.
    object["spectrum"] = spectrum.toJson();
    return object;
}

} // namespace tonwick
