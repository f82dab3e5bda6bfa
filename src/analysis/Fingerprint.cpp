/*
 * Computes a file's SHA-256 text and ties it to a stamp taken earlier. fingerprintFile does this
 * in one blocking call, while FingerprintAlongside starts the same check and hashing on another
 * thread and completes them in finish(). Both compare the stamp before and after reading, so a
 * digest is not returned for a file whose size or date moved in between.
 */
#include "analysis/Fingerprint.h"

#include "platform/Digest.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"

#include <utility>

namespace tonwick {
namespace {

QByteArray sha256OfFile(const QByteArray& path, const std::function<void()>& throwIfCancelled) {
    const FileDescriptor file = openForReading(path);
    return sha256OfOpenFile(file.get(), path, throwIfCancelled);
}

} // namespace

void verifyFileUnchanged(const QUrl& url, const LocalFileStamp& stamp) {
    const FileStatus status = readFileStatus(localPathBytes(url));
    if (!status.isRegularFile() || status.stamp != stamp)
        throw UserFacingError(
            QStringLiteral("The file changed during analysis. Reopen the inspector to try again."));
}

QStringList hexStrings(const QByteArray& digest) {
    QStringList texts;
    texts.reserve(digest.size());
    // The cast keeps bytes from 0x80 up from being taken as negative where char is signed. The
    // width of 2 with zero fill turns 0x0a into "0a", which keeps the joined text at two digits
    // per byte.
    for (const char byte : digest)
        texts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
    return texts;
}

QString fingerprintFile(const QUrl& url, const LocalFileStamp& stamp,
                        const std::function<void()>& throwIfCancelled) {
    verifyFileUnchanged(url, stamp);
    const QByteArray digest = sha256OfFile(localPathBytes(url), throwIfCancelled);
    verifyFileUnchanged(url, stamp);
    return hexStrings(digest).join(QString());
}

FingerprintAlongside::FingerprintAlongside(const QUrl& url, const LocalFileStamp& stamp,
                                           std::function<void()> throwIfCancelled)
    : url_(url)
    , stamp_(stamp)
    , throwIfCancelled_(std::move(throwIfCancelled)) {
    // Started in the body, once the members the thread reads through `this` are initialised. The
    // caller's cancellation test runs on this thread too, so it must be callable from there.
    digest_ = std::async(std::launch::async, [this, path = localPathBytes(url)] {
        verifyFileUnchanged(url_, stamp_);
        return sha256OfFile(path, [this] {
            if (abandoned_.load(std::memory_order_relaxed))
                throw CancellationError{};
            if (throwIfCancelled_)
                throwIfCancelled_();
        });
    });
}

FingerprintAlongside::~FingerprintAlongside() {
    // Set before the wait so that the hashing stops at its next cancellation test instead of
    // reading the rest of the file. After finish() the future is no longer valid and there is
    // nothing to wait for.
    abandoned_ = true;
    if (digest_.valid())
        digest_.wait();
}

QString FingerprintAlongside::finish() {
    QByteArray digest;
    try {
        // get() rethrows what the thread threw and empties the future, so finish() is good for one
        // call.
        digest = digest_.get();
    } catch (const CancellationError&) {
        // Handled ahead of the general case, which would answer a cancellation by hashing the
        // whole file again.
        throw;
    } catch (...) {
        return fingerprintFile(url_, stamp_, throwIfCancelled_);
    }
    // Hashed after the caller's work, a file with content would have been asked at least once by now.
    if (throwIfCancelled_ && stamp_.size.value_or(0) > 0)
        throwIfCancelled_();
    verifyFileUnchanged(url_, stamp_);
    return hexStrings(digest).join(QString());
}

} // namespace tonwick
