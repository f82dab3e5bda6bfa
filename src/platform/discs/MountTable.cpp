/*
 * Reads mountinfo text into volumes: the text is cut at newlines, each line at single spaces, and
 * fields are picked by position, the last ones relative to the "-" separator. Escapes are undone
 * only after the split, so an escaped space in a mount point can't cut the field in two. A line
 * that doesn't fit gives nothing and the reading goes on with the next.
 */
#include "platform/discs/MountTable.h"

#include "platform/files/LocalFile.h"

#include <optional>

namespace tonwick {
namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes space, tab, newline and backslash in these fields as a backslash and three octal digits.
QByteArray unescaped(QByteArrayView field) {
    QByteArray result;
    result.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The first digit ends at 3 so that the value fits one byte; a backslash without three
        // such digits is copied as it is. "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space.
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            result += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<qint64> parseMountID(QByteArrayView field) {
    bool ok = false;
    const qint64 id = field.toByteArray().toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

// Fields: mount id, parent id, major:minor, root, mount point, options, optional fields…, "-", type,
// source, super options.
std::optional<MountedVolume> parseLine(QByteArrayView line) {
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    // One step past the last character, so that the last field is appended too.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    qsizetype separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    // Without optional fields the separator is at index 6 and the line needs at least 9 fields,
    // which also makes indexes 0 and 4 valid below.
    if (separator + 2 >= fields.size())
        return std::nullopt;
    const std::optional<qint64> id = parseMountID(fields[0]);
    if (!id || fields[4].isEmpty())
        return std::nullopt;
    return MountedVolume{*id, unescaped(fields[4]), unescaped(fields[separator + 1]),
                         unescaped(fields[separator + 2])};
}

} // namespace

QList<MountedVolume> parseMountInfo(QByteArrayView text) {
    QList<MountedVolume> volumes;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (std::optional<MountedVolume> volume = parseLine(text.sliced(start, end - start)))
            volumes.append(std::move(*volume));
        start = end + 1;
    }
    return volumes;
}

QList<MountedVolume> MountTable::volumes() const {
    return parseMountInfo(readFile(path_));
}

} // namespace tonwick
