/*
 * Checks the written form of a SHA-256 checksum and compares a file's digest with an expected one.
 * The check by address opens the file and hands its descriptor to the check of an open file, so
 * both share one comparison and one way to cancel.
 */
#include "update/selfupdater/ArchiveChecksum.h"

#include "platform/Digest.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <algorithm>

namespace tonwick::QorvelSelfUpdater {

bool isWellFormedSHA256(QStringView text) {
    return text.size() == 64 && std::ranges::all_of(text, [](QChar character) {
               return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f') ||
                      (character >= u'A' && character <= u'F');
           });
}

void verifyChecksumOfOpenFile(int descriptor, const QByteArray& name, const QString& expected,
                              std::stop_token token) {
    const QByteArray digest = sha256OfOpenFile(descriptor, name, [&token] { throwIfCancelled(token); });
    // toHex gives lower-case digits, so only the expected text needs folding. A malformed expected
    // text simply never matches.
    if (QString::fromLatin1(digest.toHex()) != expected.toLower())
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::checksum);
}

void verifyArchiveChecksum(const QUrl& file, const QString& expected, std::stop_token token) {
    const QByteArray path = localPathBytes(file);
    // The descriptor object must outlive the check below, which reads through its raw number.
    const FileDescriptor archive = openForReading(path);
    verifyChecksumOfOpenFile(archive.get(), path, expected, std::move(token));
}

} // namespace tonwick::QorvelSelfUpdater
