#pragma once
// Zip archives read in process with libarchive from an open file: the entries exactly as stored, and an
// extraction that writes nothing outside its destination. Both read the archive from the file's start, so
// one open file can be checked and then extracted.

#include <QByteArray>

#include <stdexcept>
#include <vector>

namespace tonwick {

struct ZipEntry {
    // Other: a hard link or a type the zip reader may report one day.
    enum class Kind { folder, regularFile, symbolicLink, other };

    // The stored name, raw bytes.
    QByteArray name;
    Kind kind = Kind::other;
    // Symbolic links: the target as stored.
    QByteArray linkTarget;
};

// The archive cannot be read, or an entry cannot be extracted as stored.
class ZipArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every entry of the zip archive in the open file, in the order of its central directory. Throws
// ZipArchiveError.
std::vector<ZipEntry> listZipArchive(int descriptor);

// Extracts every entry into destination, an existing folder given as an absolute path without links.
// Folders, regular files and symbolic links only, none through a link or with a ".." component or an
// absolute name; owners are not restored and modes are masked by the umask, so no set-id bit survives.
// Throws ZipArchiveError at the first entry that fails; what was written stays for the caller to remove.
void extractZipArchive(int descriptor, const QByteArray& destination);

} // namespace tonwick
