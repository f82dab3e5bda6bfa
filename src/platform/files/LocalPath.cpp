/*
 * Converts between file URLs, raw path bytes and display text, and splits or joins paths purely by
 * their bytes. The splitting helpers first drop trailing slashes, so "/a/b/" and "/a/b" give the
 * same parts.
 */
#include "platform/files/LocalPath.h"

#include "platform/text/Utf8Sequence.h"

#include <filesystem>

namespace tonwick {

QByteArray localPathBytes(const QUrl& fileUrl) {
    return QByteArray::fromPercentEncoding(fileUrl.path(QUrl::FullyEncoded).toLatin1());
}

QUrl fileUrlFromPathBytes(const QByteArray& path) {
    QUrl url;
    url.setScheme("file");
    // Slashes stay literal as separators, while a "%" in a name becomes "%25" and so decodes back
    // to itself.
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QByteArray withoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray lastComponent(const QByteArray& path) {
    const QByteArray trimmed = withoutTrailingSlashes(path);
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QByteArray parentPath(const QByteArray& path) {
    const QByteArray trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    // Both "/a" (slash at 0) and a bare "a" (no slash, -1) give "/".
    return slash <= 0 ? QByteArray("/") : trimmed.left(slash);
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray standardizedPath(const QByteArray& path) {
    // "/a/b/../c/" becomes "/a/c/" here, and the next line drops the last slash.
    const std::filesystem::path normal = std::filesystem::path(path.toStdString()).lexically_normal();
    return withoutTrailingSlashes(QByteArray::fromStdString(normal.native()));
}

QString losslessPathText(const QByteArray& path) {
    QString text;
    // Marks the first byte not yet copied. For "a", 0xFF, "b", the bad byte at 1 flushes "a", adds
    // U+0000 and "FF", and moves the mark to 2; the final return adds "b".
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < path.size()) {
        const std::ptrdiff_t length =
            utf8SequenceLength(path.constData() + at, path.constData() + path.size());
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(path.constData() + runStart, at - runStart);
        text += QChar(u'\0');
        text += QString::number(static_cast<unsigned char>(path[at]), 16).toUpper().rightJustified(2, u'0');
        runStart = ++at;
    }
    return text + QString::fromUtf8(path.constData() + runStart, at - runStart);
}

} // namespace tonwick
