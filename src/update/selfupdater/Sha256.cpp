/*
 * Wraps one OpenSSL digest context: construction starts the hash, add feeds it any number of
 * pieces, and finishHex ends it. An OpenSSL failure at any of these steps becomes a
 * std::runtime_error.
 */
#include "update/selfupdater/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {

void Sha256::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256()
    : context_(EVP_MD_CTX_new()) {
    // If this throws, context_ is already built, so its deleter still frees the context.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
}

// A moved-from hasher holds a null context, so it may only be assigned to or destroyed.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 failed");
}

QByteArray Sha256::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    // OpenSSL reports the length written: 32 bytes, hence 64 digits.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex();
}

} // namespace tonwick::QorvelSelfUpdater
