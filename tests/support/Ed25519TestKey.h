#pragma once
// Ed25519 keys made at test time.

#include <QByteArray>

namespace tonwick::test {

// A new Ed25519 private key in PEM form, as `openssl genpkey -algorithm ed25519` writes it.
QByteArray newEd25519PrivateKeyPem();

} // namespace tonwick::test
