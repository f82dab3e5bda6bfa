#pragma once
// The ".TOC.plist" file at a mounted disc's root, and its digest. The disc reader and the CD analysis read
// and hash it through these, so that both compare the same bytes hashed the same way.

#include <QByteArray>
#include <QUrl>

namespace tonwick {

inline constexpr char tableOfContentsFileName[] = ".TOC.plist";

// The file's bytes exactly as stored; std::filesystem::filesystem_error when it is missing or cannot be read.
// Blocking.
QByteArray readTableOfContentsFile(const QUrl& volume);

// SHA-256 of the bytes, 32 bytes.
QByteArray tableOfContentsDigest(const QByteArray& bytes);

} // namespace tonwick
