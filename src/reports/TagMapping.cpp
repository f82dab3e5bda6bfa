/*
 * Turns the raw tag map of an audio file into track details. normalizedTags has to run first,
 * because the lookups compare keys exactly and spell them in lower case. metadataFromTags then
 * takes each detail from the first matching key name, reads numbers through parseWholeNumber, and
 * falls back to the file name when no title tag is left. A number that cannot be read leaves its
 * detail absent instead of failing the whole file.
 */
#include "reports/TagMapping.h"

#include "platform/files/LocalPath.h"

#include <QTextBoundaryFinder>

#include <limits>

namespace tonwick {
namespace {

std::optional<QString> tag(const QMap<QString, QString>& normalized, QStringView key) {
    const auto found = normalized.constFind(key.toString());
    if (found == normalized.constEnd())
        return std::nullopt;
    return *found;
}

// The order of the keys is their priority: a later key is looked up only when the earlier ones are
// absent.
std::optional<QString> firstTag(const QMap<QString, QString>& normalized,
                                std::initializer_list<QStringView> keys) {
    for (QStringView key : keys) {
        if (auto value = tag(normalized, key))
            return value;
    }
    return std::nullopt;
}

// Covers the no-break space U+00A0 as well, but no line breaks; a line break left inside a number
// makes parseWholeNumber refuse it.
bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The result is a view into the caller's text, which must outlive it. For all-blank text the first
// loop runs begin up to end, the second does nothing, and the view is empty.
QStringView trimmedSpacesAndTabs(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The first four user-perceived characters (grapheme clusters), or all of a shorter text.
QString firstFourCharacters(const QString& text) {
    // Works on clusters, so a combining mark is never cut from its letter. As used for years,
    // "2021-05-03" is cut to "2021", while "05/2021" becomes "05/2", which is no number and leaves
    // the year absent.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.first(end);
}

// The last path component without its extension; a leading dot does not start an extension.
QString fileTitle(const QUrl& file) {
    QByteArray path = localPathBytes(file);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    // The dot needs text on both sides: "01.Intro.flac" becomes "01.Intro", while ".flac" and
    // "Intro." stay whole.
    if (dot > 0 && dot < name.size() - 1)
        name.truncate(dot);
    // Names that are not UTF-8 keep their readable parts; the rest becomes replacement characters.
    return QString::fromUtf8(name);
}

} // namespace

QMap<QString, QString> normalizedTags(const QMap<QString, QString>& tags) {
    QMap<QString, QString> normalized;
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        QString value = it.value().trimmed();
        // Blank values are skipped before the insert, so an empty "artist" cannot overwrite a
        // filled "ARTIST".
        if (value.isEmpty())
            continue;
        // QString::toLower is the Unicode default mapping, never the locale's (no Turkish dotless i).
        normalized.insert(it.key().toLower(), value);
    }
    return normalized;
}

std::optional<qint64> parseWholeNumber(QStringView text) {
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        position = 1;
    }
    // Catches both an empty text and a sign with no digits after it.
    if (position == text.size())
        return std::nullopt;
    // Accumulates towards the negative side, whose range is one larger.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; position < text.size(); ++position) {
        const char16_t unit = text[position].unicode();
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        const int digit = unit - u'0';
        // Tested before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a next digit 8 lands exactly on the lowest number and passes; for 9
        // the bound is -922337203685477579 and the text is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus sign ends here, as negating the lowest value would
        // overflow.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> taggedNumber(const QStringList& keys, const QMap<QString, QString>& normalized) {
    for (const QString& key : keys) {
        const auto value = tag(normalized, key);
        if (!value)
            continue;
        const QStringList pieces = value->split(u'/', Qt::SkipEmptyParts);
        // A value made of slashes alone has no pieces, so the next key gets its turn.
        if (pieces.isEmpty())
            continue;
        const QStringView piece = trimmedSpacesAndTabs(pieces.first());
        if (piece.isEmpty())
            continue;
        if (const auto number = parseWholeNumber(piece))
            return number;
    }
    return std::nullopt;
}

PublishedInspection::Metadata metadataFromTags(const QMap<QString, QString>& normalized, const QUrl& file) {
    PublishedInspection::Metadata metadata;
    if (auto title = tag(normalized, u"title"))
        metadata.title = *title;
    else
        metadata.title = fileTitle(file);
    metadata.artist = firstTag(normalized, {u"artist", u"album_artist", u"albumartist"}).value_or(QString());
    metadata.album = tag(normalized, u"album").value_or(QString());
    metadata.trackNumber = taggedNumber({QStringLiteral("track"), QStringLiteral("tracknumber")}, normalized);
    metadata.discNumber = taggedNumber({QStringLiteral("disc"), QStringLiteral("discnumber")}, normalized);
    // A "date" tag that does not read as a year hides any "year" tag.
    if (const auto date = firstTag(normalized, {u"date", u"year"}))
        metadata.year = parseWholeNumber(firstFourCharacters(*date));
    if (const auto catalogNumber = firstTag(normalized, {u"catalognumber", u"catalog_number"}))
        metadata.catalogNumbers = {*catalogNumber};
    return metadata;
}

// Does not fall back to "artist": an absent result lets TonwickReport::displayArtist choose the
// track artist.
std::optional<QString> albumArtistFromTags(const QMap<QString, QString>& normalized) {
    return firstTag(normalized, {u"album_artist", u"albumartist"});
}

} // namespace tonwick
