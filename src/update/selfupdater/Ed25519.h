#pragma once
// Ed25519 signatures (OpenSSL EVP): a private key read from PEM, and the check of a signature under a raw
// 32-byte public key.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_pkey_st;

namespace tonwick::QorvelSelfUpdater {

class Ed25519PrivateKey {
public:
    // A PEM private key as `openssl genpkey -algorithm ed25519` writes it. Throws std::invalid_argument for
    // anything else.
    static Ed25519PrivateKey fromPem(QByteArrayView pem);

    // The raw 32-byte public key.
    QByteArray publicKey() const;
    // The 64-byte signature of the message.
    QByteArray sign(QByteArrayView message) const;

private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    explicit Ed25519PrivateKey(evp_pkey_st* key)
        : key_(key) {}
    std::unique_ptr<evp_pkey_st, Free> key_;
};

// True when signature is a valid signature of message under the raw 32-byte public key.
bool isValidEd25519Signature(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

} // namespace tonwick::QorvelSelfUpdater
