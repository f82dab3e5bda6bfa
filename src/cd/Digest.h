#pragma once
// One-shot digests of small byte strings: the table-of-contents digest and the disc id's hash.

#include <QByteArray>
#include <QByteArrayView>

namespace tonwick {

enum class DigestAlgorithm { sha1, sha256 };

// The digest's raw bytes (20 for SHA-1, 32 for SHA-256); std::runtime_error if the library fails.
QByteArray digestOf(QByteArrayView bytes, DigestAlgorithm algorithm);

} // namespace tonwick
