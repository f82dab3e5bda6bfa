#pragma once
// Zip archives read in process with libarchive from an open file: the entries exactly as stored, and an
// extraction that writes nothing outside its destination. Both read the archive from the file's start, so
// one open file can be checked and then extracted.

#include <QByteArray>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tonwick {

// What one archive may hold at most; the counts of the listing and of the extracted bytes are held to it.
struct ZipLimits {
    qint64 entries = 0;
    qint64 totalSize = 0;
    qint64 entrySize = 0;
};

struct ZipEntry {
    // Other: a hard link or a type the zip reader may report one day.
    enum class Kind { folder, regularFile, symbolicLink, other };

    // The stored name, raw bytes.
    QByteArray name;
    Kind kind = Kind::other;
    // Symbolic links: the target as stored.
    QByteArray linkTarget;
    // The unpacked size the archive states; none where it states none.
    std::optional<qint64> size;
};

// Whether the name is a relative path of plain components: no leading "/", no empty component but one
// trailing "/", and no "." or ".." component.
bool isPlainRelativeName(const QByteArray& name);

// The archive cannot be read, or an entry cannot be extracted as stored.
class ZipArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every entry of the zip archive in the open file, in the order of its central directory. Throws
// ZipArchiveError when it cannot be read or holds more entries, or states larger sizes, than the limits.
std::vector<ZipEntry> listZipArchive(int descriptor, const ZipLimits& limits);

// Extracts every entry into destination, an existing folder given as an absolute path without links.
// Folders, regular files and symbolic links only, each with a plain relative name (isPlainRelativeName) and
// none through a link; owners are not restored, permissions are restored without set-id and sticky bits.
// Throws ZipArchiveError at the first entry that fails by what the archive holds (a refused name or type,
// more entries or bytes than the limits, a damaged archive) and when the destination is no longer the same
// folder afterwards; std::filesystem::filesystem_error naming the entry's path when the file system fails
// (no space, a quota, an input/output error, a read-only volume). What was written stays for the caller to
// remove.
void extractZipArchive(int descriptor, const QByteArray& destination, const ZipLimits& limits);

} // namespace tonwick
