#include "analysis/Fingerprint.h"

#include "analysis/UserFacingError.h"
#include "platform/LocalFile.h"
#include "platform/LocalFileStatus.h"
#include "platform/LocalPath.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tonwick {
namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

QByteArray sha256OfFile(const QByteArray& path, const std::function<void()>& throwIfCancelled) {
    const FileDescriptor file = openForReading(path);
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    std::vector<char> buffer(fingerprintChunkBytes);
    while (const std::size_t count = readSome(file.get(), buffer.data(), buffer.size(), path)) {
        if (throwIfCancelled)
            throwIfCancelled();
        EVP_DigestUpdate(context.get(), buffer.data(), count);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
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
