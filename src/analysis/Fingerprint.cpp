#include "analysis/Fingerprint.h"

#include "analysis/UserFacingError.h"
#include "platform/Digest.h"
#include "platform/LocalFile.h"
#include "platform/LocalFileStatus.h"
#include "platform/LocalPath.h"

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

} // namespace tonwick
