/*
 * Reads the file by joining the volume's path bytes with the fixed name, and hashes bytes the
 * caller already holds.
 */
#include "cd/TableOfContentsFile.h"

#include "platform/Digest.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"

namespace tonwick {

QByteArray readTableOfContentsFile(const QUrl& volume) {
    return readFile(childPath(localPathBytes(volume), tableOfContentsFileName));
}

QByteArray tableOfContentsDigest(const QByteArray& bytes) {
    return digestOf(bytes, DigestAlgorithm::sha256);
}

} // namespace tonwick
