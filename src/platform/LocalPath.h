#pragma once
// File URLs and local paths as raw bytes. Linux file names need not be UTF-8, and QUrl::toLocalFile()
// would replace such bytes; these keep them, percent-encoded in the URL, unchanged in the path.

#include <QByteArray>
#include <QUrl>

namespace tonwick {

// The path of a file URL as the bytes the file system uses.
QByteArray localPathBytes(const QUrl& fileUrl);

// A file URL for a path given as raw bytes; every byte outside the unreserved set is percent-encoded.
QUrl fileUrlFromPathBytes(const QByteArray& path);

} // namespace tonwick
