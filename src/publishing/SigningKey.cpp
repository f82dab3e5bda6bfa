/*
 * Computes the HMAC-SHA256 code of a message with OpenSSL's one-call EVP_Q_mac, keyed with the
 * stored bytes.
 */
#include "publishing/SigningKey.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tonwick {

QByteArray SigningKey::authenticationCode(QByteArrayView message) const {
    // EVP_MAX_MD_SIZE has room for the largest digest; length receives the 32 bytes written, and
    // only those are returned.
    unsigned char code[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, bytes_.constData(),
                   static_cast<size_t>(bytes_.size()), reinterpret_cast<const unsigned char*>(message.data()),
                   static_cast<size_t>(message.size()), code, sizeof code, &length))
        throw std::runtime_error("HMAC-SHA256 could not be computed.");
    return QByteArray(reinterpret_cast<const char*>(code), static_cast<qsizetype>(length));
}

} // namespace tonwick
