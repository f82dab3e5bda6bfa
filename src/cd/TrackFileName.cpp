/*
 * Splits a track file's name into number and title: the extension is checked and cut off, the
 * leading numeric run becomes the number, and the rest, trimmed, becomes the title. "03 Blue.aiff"
 * gives 3 and "Blue". Each step that doesn't fit gives none, which makes the file no track.
 */
#include "cd/TrackFileName.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <limits>

namespace tonwick {
namespace {

// Two UTF-16 units are enough for any code point, including a surrogate pair. Empty text gives 0,
// which is not numeric.
char32_t firstCodePoint(QStringView text) {
    const QList<uint> codePoints = text.left(2).toUcs4();
    return codePoints.isEmpty() ? 0 : codePoints.front();
}

// Where the leading run of characters (grapheme clusters) that begin with a numeric character ends.
qsizetype numericRunEnd(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (!QChar::isNumber(firstCodePoint(QStringView(text).sliced(start, end - start))))
            break;
        start = end;
    }
    return start;
}

// The numeric run can hold more than ASCII digits, and one such character refuses the whole name:
// "1² Song.aiff" has the run "1²" and gives none.
std::optional<std::int64_t> parseASCIIDecimal(QStringView digits) {
    std::int64_t value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined. With value
        // 922337203685477580, a digit 7 still fits and an 8 is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Tab and the space separators; all lie in the basic plane, so one UTF-16 unit is tested at a time.
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView text) {
    while (!text.isEmpty() && isHorizontalSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isHorizontalSpace(text.back()))
        text.chop(1);
    return text;
}

} // namespace

std::optional<TrackFileName> parseTrackFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Refuses names without a point and names whose only point comes first, which would leave an
    // empty stem.
    if (dot <= 0)
        return std::nullopt;
    const QString extension = fileName.sliced(dot + 1).toLower();
    if (extension != u"aif" && extension != u"aiff" && extension != u"aifc")
        return std::nullopt;
    const QString stem = fileName.left(dot);

    const qsizetype digitsEnd = numericRunEnd(stem);
    if (digitsEnd == 0)
        return std::nullopt;
    const std::optional<std::int64_t> number = parseASCIIDecimal(QStringView(stem).left(digitsEnd));
    if (!number)
        return std::nullopt;

    // Only the generic title, in any case, or an empty one is replaced: "07 Audio Track.aiff"
    // becomes "Track 7", without the leading zero.
    QString title = trimmedHorizontally(QStringView(stem).sliced(digitsEnd)).toString();
    if (title.isEmpty() || title.toLower() == u"audio track")
        title = QStringLiteral("Track %1").arg(*number);
    return TrackFileName{*number, title};
}

} // namespace tonwick
