/*
 * Wraps OpenSSL's EVP interface for Ed25519 keys and signatures. A private key is loaded from PEM
 * and then yields its raw public key or signs messages, while verification needs only raw bytes.
 * OpenSSL objects are held by unique_ptr, so each way out frees them. Loading and signing report
 * failure by throwing; verification reports it as false.
 */
#include "update/selfupdater/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {
namespace {

constexpr size_t publicKeySize = 32;
constexpr size_t signatureSize = 64;

struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeDigestContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

// Defined here so that the header can do with a forward declaration of the OpenSSL type.
void Ed25519PrivateKey::Free::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

Ed25519PrivateKey Ed25519PrivateKey::fromPem(QByteArrayView pem) {
    // The BIO reads the caller's bytes in place without copying them, so they must stay valid
    // during this call.
    const std::unique_ptr<BIO, FreeBio> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // Takes ownership before the type check, so that a key of another kind, such as RSA, is freed
    // when the check throws.
    Ed25519PrivateKey result(key);
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519)
        throw std::invalid_argument("not an Ed25519 private key in PEM form");
    return result;
}

QByteArray Ed25519PrivateKey::publicKey() const {
    QByteArray key(publicKeySize, Qt::Uninitialized);
    // Passed in as the room in the buffer and set by OpenSSL to the bytes written, hence the
    // comparison afterwards.
    size_t length = publicKeySize;
    if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(key.data()), &length) != 1 ||
        length != publicKeySize)
        throw std::runtime_error("cannot read the Ed25519 public key");
    return key;
}

QByteArray Ed25519PrivateKey::sign(QByteArrayView message) const {
    const std::unique_ptr<EVP_MD_CTX, FreeDigestContext> context(EVP_MD_CTX_new());
    QByteArray signature(signatureSize, Qt::Uninitialized);
    size_t length = signatureSize;
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires that argument to
    // be null and the message to be signed in one call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       static_cast<size_t>(message.size())) != 1 ||
        length != signatureSize)
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

bool isValidEd25519Signature(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature) {
    // OpenSSL receives bare pointers with fixed sizes below, so a 31-byte key would be read past
    // its end without this check.
    if (static_cast<size_t>(publicKey.size()) != publicKeySize ||
        static_cast<size_t>(signature.size()) != signatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, FreeKey> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKeySize));
    const std::unique_ptr<EVP_MD_CTX, FreeDigestContext> context(EVP_MD_CTX_new());
    // EVP_DigestVerify returns 1 only for a match; 0 and negative error codes both become false,
    // so a caller cannot tell a wrong signature from a failed check.
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signatureSize, reinterpret_cast<const unsigned char*>(message.data()),
                            static_cast<size_t>(message.size())) == 1;
}

} // namespace tonwick::QorvelSelfUpdater
