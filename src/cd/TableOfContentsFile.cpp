#include "cd/TableOfContentsFile.h"

#include "platform/LocalPath.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tonwick {

QByteArray readTableOfContentsFile(const QUrl& volume) {
    QByteArray path = localPathBytes(volume);
    if (!path.endsWith('/'))
        path += '/';
    path += tableOfContentsFileName;
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.toStdString());
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        throw std::system_error(errno, std::generic_category(), "cannot read " + path.toStdString());
    return QByteArray::fromStdString(bytes);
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
