/*
 * Computes digests with OpenSSL's EVP functions, in one call for bytes in memory or piece by piece
 * through Sha256. A Sha256 takes any number of add calls and then one finish; sha256OfOpenFile
 * follows that order for a file read in chunks. Failures are thrown as exceptions, so a returned
 * digest is complete.
 */
#include "platform/Digest.h"

#include "platform/files/LocalFile.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonwick {

QByteArray digestOf(QByteArrayView bytes, DigestAlgorithm algorithm) {
    const EVP_MD* type = algorithm == DigestAlgorithm::sha1 ? EVP_sha1() : EVP_sha256();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), digest, &length, type, nullptr) != 1)
        throw std::runtime_error("the digest could not be computed");
    // The result is raw bytes, not hex text: 20 for SHA-1, 32 for SHA-256.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

void Sha256::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256()
    : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
}

// A moved-from object has given up its context and must not be used for add or finish.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 failed");
}

QByteArray Sha256::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// Reads until readSome returns 0 and leaves the descriptor open for its owner. An empty file
// yields the digest of no bytes.
QByteArray sha256OfOpenFile(int descriptor, const QByteArray& name,
                            const std::function<void()>& beforeChunk) {
    QByteArray buffer(digestChunkBytes, Qt::Uninitialized);
    Sha256 hash;
    while (const std::size_t count =
               readSome(descriptor, buffer.data(), static_cast<std::size_t>(buffer.size()), name)) {
        // Called once per chunk read; an exception thrown here, for example to cancel, ends the
        // hashing.
        if (beforeChunk)
            beforeChunk();
        hash.add(QByteArrayView(buffer.constData(), static_cast<qsizetype>(count)));
    }
    return hash.finish();
}

} // namespace tonwick
