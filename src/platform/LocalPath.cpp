/*
 * Converts between file URLs and raw path bytes, splits and joins paths as plain byte strings, and
 * renders a path as text without losing bytes that are not UTF-8. The work is on the text of the
 * path alone: the file system is not consulted and links are not resolved.
 */
#include "platform/LocalPath.h"

#include <filesystem>

namespace tonwick {
namespace {

// The length of the valid UTF-8 sequence (RFC 3629: no overlong forms, surrogates or values beyond U+10FFFF)
// that starts at `at`, or 0 when none starts there.
qsizetype utf8SequenceLength(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype offset) { return static_cast<unsigned char>(bytes[at + offset]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Only the second byte's range depends on the lead: E0 80 would be overlong, ED A0 would start
    // a surrogate and F4 90 would pass U+10FFFF. Later bytes take the full range 80 to BF.
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() - at < length || byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QByteArray localPathBytes(const QUrl& fileUrl) {
    // The fully encoded path is ASCII, so toLatin1 loses nothing, and decoding turns %FF back into
    // the single byte FF.
    return QByteArray::fromPercentEncoding(fileUrl.path(QUrl::FullyEncoded).toLatin1());
}

QUrl fileUrlFromPathBytes(const QByteArray& path) {
    QUrl url;
    url.setScheme("file");
    // setPath's default mode takes its text as decoded and would turn each % into %25;
    // TolerantMode reads the escapes as escapes.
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
    // Without a slash lastIndexOf gives -1, so the whole name is taken; "/" gives an empty name.
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QByteArray parentPath(const QByteArray& path) {
    const QByteArray trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    // "/a/b/" gives "/a". The slash is at 0 for "/a" and at -1 for "a", and both give "/".
    return slash <= 0 ? QByteArray("/") : trimmed.left(slash);
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray standardizedPath(const QByteArray& path) {
    // "/a/./b/../c/" becomes "/a/c/" and then "/a/c"; the ".." removes b by its text, even where b
    // is a link.
    const std::filesystem::path normal = std::filesystem::path(path.toStdString()).lexically_normal();
    return withoutTrailingSlashes(QByteArray::fromStdString(normal.native()));
}

QString losslessPathText(const QByteArray& path) {
    QString text;
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < path.size()) {
        const qsizetype length = utf8SequenceLength(path, at);
        if (length > 0) {
            at += length;
            continue;
        }
        // The valid run so far is decoded, then the bad byte is written as a NUL and two
        // hexadecimal digits: the bytes 61 FF 62 give "a", NUL, "FF", "b". A Linux path cannot
        // contain NUL, so the mark cannot be mistaken for part of a name.
        text += QString::fromUtf8(path.constData() + runStart, at - runStart);
        text += QChar(u'\0');
        text += QString::number(static_cast<unsigned char>(path[at]), 16).toUpper().rightJustified(2, u'0');
        runStart = ++at;
    }
    return text + QString::fromUtf8(path.constData() + runStart, at - runStart);
}

} // namespace tonwick
