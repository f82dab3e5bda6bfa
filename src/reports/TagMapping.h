#pragma once
// How a local file's container tags become its track details: normalised tag keys and values, numbers and
// years read from tag text, and a title from the file name when the file has no title tag.

#include "reports/PublishedInspection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tonwick {

// Values trimmed of white space and line breaks, empty ones dropped; keys lower-cased without regard to the
// locale. Of keys that lower-case alike, the last in the map's order wins.
QMap<QString, QString> normalizedTags(const QMap<QString, QString>& tags);

// The first of the keys whose value reads as a number: first "/"-separated piece, spaces and tabs trimmed,
// a whole decimal with optional sign. "3/12" gives 3, "/12" gives 12, "A1" falls through.
std::optional<qint64> taggedNumber(const QStringList& keys, const QMap<QString, QString>& normalized);

// Details of a local file from its normalised tags; the title falls back to the file name without extension.
PublishedInspection::Metadata metadataFromTags(const QMap<QString, QString>& normalized, const QUrl& file);

// The album artist tag, when the file has one.
std::optional<QString> albumArtistFromTags(const QMap<QString, QString>& normalized);

// A whole decimal integer with an optional leading sign and ASCII digits only; absent beyond 64 bits.
std::optional<qint64> parseWholeNumber(QStringView text);

} // namespace tonwick
