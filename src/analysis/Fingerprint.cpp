#include "analysis/Fingerprint.h"

#include "platform/LocalPath.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tonwick {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { ::close(descriptor_); }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

QByteArray sha256OfFile(const QByteArray& encoded, const std::function<void()>& throwIfCancelled) {
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + encoded.toStdString());
    const FileDescriptor file(descriptor);
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    std::vector<unsigned char> buffer(fingerprintChunkBytes);
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot read " + encoded.toStdString());
        }
        if (count == 0)
            break;
        if (throwIfCancelled)
            throwIfCancelled();
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(count));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

} // namespace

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
