#pragma once
// The SHA-256 fingerprint of a file, guarded by the file's stamp: the file must match the stamp before and
// after its bytes are read. One routine for the analysis, the reanalysis and the rip-folder tracks.

#include "platform/Digest.h"
#include "platform/files/LocalFileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <future>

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

// fingerprintFile read while other work runs: the first verifyFileUnchanged and the hashing run on a thread
// of their own from construction on. finish() waits for them, asks the cancellation test once more (as the
// hashing of a file with content would, were it started then) and confirms the file unchanged once more, now
// that both the hashing and the caller's work are done, and gives the digest text. A hashing that failed for
// any reason but cancellation runs again as fingerprintFile, so that the outcome is the one fingerprintFile
// would give at that moment. The destructor stops an unfinished hashing and waits for it.
class FingerprintAlongside {
public:
    FingerprintAlongside(const QUrl& url, const LocalFileStamp& stamp,
                         std::function<void()> throwIfCancelled);
    ~FingerprintAlongside();
    FingerprintAlongside(const FingerprintAlongside&) = delete;
    FingerprintAlongside& operator=(const FingerprintAlongside&) = delete;

    QString finish();

private:
    QUrl url_;
    LocalFileStamp stamp_;
    std::function<void()> throwIfCancelled_;
    std::atomic<bool> abandoned_{false};
    std::future<QByteArray> digest_;
};

} // namespace tonwick
