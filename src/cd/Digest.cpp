/*
 * Hashes a byte string in one OpenSSL call and returns the raw digest, not hexadecimal text.
 */
#include "cd/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonwick {

QByteArray digestOf(QByteArrayView bytes, DigestAlgorithm algorithm) {
    const EVP_MD* type = algorithm == DigestAlgorithm::sha1 ? EVP_sha1() : EVP_sha256();
    // Sized for the largest digest OpenSSL supports; length then says how many bytes were really
    // written.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), digest, &length, type, nullptr) != 1)
        throw std::runtime_error("the digest could not be computed");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

} // namespace tonwick
