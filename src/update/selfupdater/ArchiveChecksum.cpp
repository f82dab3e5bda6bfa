#include "update/selfupdater/ArchiveChecksum.h"

#include "platform/Cancellation.h"
#include "platform/LocalFile.h"
#include "platform/LocalPath.h"
#include "update/selfupdater/SelfUpdaterErrors.h"
#include "update/selfupdater/Sha256.h"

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
    constexpr qsizetype chunkSize = 1048576;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    Sha256 hash;
    while (const std::size_t count = readSome(descriptor, buffer.data(), chunkSize, name)) {
        throwIfCancelled(token);
        hash.add(QByteArrayView(buffer.constData(), static_cast<qsizetype>(count)));
    }
    if (QString::fromLatin1(hash.finishHex()) != expected.toLower())
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::checksum);
}

void verifyArchiveChecksum(const QUrl& file, const QString& expected, std::stop_token token) {
    const QByteArray path = localPathBytes(file);
    const FileDescriptor archive = openForReading(path);
    verifyChecksumOfOpenFile(archive.get(), path, expected, std::move(token));
}

} // namespace tonwick::QorvelSelfUpdater
