#pragma once
// File URLs and local paths as raw bytes. Linux file names need not be UTF-8, and QUrl::toLocalFile()
// would replace such bytes; these keep them, percent-encoded in the URL, unchanged in the path. The path
// helpers only look at the bytes; they never ask the file system.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tonwick {

// The path of a file URL as the bytes the file system uses.
QByteArray localPathBytes(const QUrl& fileUrl);

// A file URL for a path given as raw bytes; every byte outside the unreserved set is percent-encoded.
QUrl fileUrlFromPathBytes(const QByteArray& path);

// The path without trailing "/"; "/" itself stays.
QByteArray withoutTrailingSlashes(QByteArray path);

// The last component, trailing "/" ignored.
QByteArray lastComponent(const QByteArray& path);

// The folder holding the last component, trailing "/" ignored; "/" for a top-level entry.
QByteArray parentPath(const QByteArray& path);

// The entry `name` inside `folder`, with one "/" between them.
QByteArray childPath(const QByteArray& folder, const QByteArray& name);

// "." and ".." resolved and repeated "/" collapsed, without touching links; no trailing "/".
QByteArray standardizedPath(const QByteArray& path);

// Path bytes as text without loss: valid UTF-8 as it reads, and each byte that belongs to no valid UTF-8
// sequence as U+0000 followed by its two upper-case hexadecimal digits ("caf\xE9" gives "caf", U+0000, "E9").
// No path holds U+0000, so distinct paths give distinct texts and a UTF-8 path is its own text.
QString losslessPathText(const QByteArray& path);

} // namespace tonwick
