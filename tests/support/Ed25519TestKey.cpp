/*
 * Generates a key with OpenSSL, writes it as PEM into a memory BIO and returns a copy of that
 * text.
 */
#include "support/Ed25519TestKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace tonwick::test {

QByteArray newEd25519PrivateKeyPem() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("cannot make an Ed25519 key");
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> keyOwner(key, &EVP_PKEY_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // With no cipher and no passphrase the PEM is unencrypted, so it can be read back without a
    // prompt.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the Ed25519 key");
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes must be copied before the BIO is
    // freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace tonwick::test
