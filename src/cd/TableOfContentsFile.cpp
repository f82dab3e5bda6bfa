#include "cd/TableOfContentsFile.h"

#include "platform/LocalFile.h"
#include "platform/LocalPath.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonwick {

QByteArray readTableOfContentsFile(const QUrl& volume) {
    return readFile(childPath(localPathBytes(volume), tableOfContentsFileName));
}

QByteArray tableOfContentsDigest(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_sha256(),
                   nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

} // namespace tonwick
