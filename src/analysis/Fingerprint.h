#pragma once
// The SHA-256 fingerprint of a file, guarded by the file's stamp: the file must match the stamp before and
// after its bytes are read. One routine for the analysis, the reanalysis and the rip-folder tracks.

#include "platform/Digest.h"
#include "platform/LocalFileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tonwick {

// Bytes per read while hashing.
inline constexpr qsizetype fingerprintChunkBytes = digestChunkBytes;

// Confirms that the file at the URL's path is still a regular file with the stamp's size and date; throws
// UserFacingError "The file changed during analysis. …" when not, the platform error when unreadable.
void verifyFileUnchanged(const QUrl& url, const LocalFileStamp& stamp);

// One two-digit lower-case hexadecimal text per digest byte, in order.
QStringList hexStrings(const QByteArray& digest);

// verifyFileUnchanged, SHA-256 of the file's bytes read in chunks, verifyFileUnchanged again, then the
// 64-digit lower-case hexadecimal digest. `throwIfCancelled` (may be empty) runs before each non-empty chunk
// is hashed and stops the work by throwing. Read errors are std::filesystem::filesystem_error; the file is
// closed on every path.
QString fingerprintFile(const QUrl& url, const LocalFileStamp& stamp,
                        const std::function<void()>& throwIfCancelled = {});

} // namespace tonwick
