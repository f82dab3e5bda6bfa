#pragma once
// The key that makes published identifiers: HMAC-SHA256 keyed with the bytes it was made from. A publishing
// run makes it from the UTF-8 bytes of the key text, never from their hexadecimal decoding.

#include <QByteArray>
#include <QByteArrayView>

namespace tonwick {

class SigningKey {
public:
    explicit SigningKey(QByteArray bytes)
        : bytes_(std::move(bytes)) {}

    // The 32-byte HMAC-SHA256 code of the message; throws std::runtime_error if the library fails.
    QByteArray authenticationCode(QByteArrayView message) const;

private:
    QByteArray bytes_;
};

} // namespace tonwick
