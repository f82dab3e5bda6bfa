#include "cd/EditionCache.h"

#include "platform/LocalPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tonwick {

QUrl EditionCache::defaultDirectory() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return fileUrlFromPathBytes(QFile::encodeName(caches + "/Tonwick/AudioCDMetadata/"));
}

QString EditionCache::entryPath(const QString& discID) const {
    return QFile::decodeName(localPathBytes(directory_)) + "/" + discID + ".json";
}

std::optional<QByteArray> EditionCache::youngEntry(const QString& discID) const {
    const QString path = entryPath(discID);
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return std::nullopt;
    const qint64 ageMilliseconds = modified.msecsTo(QDateTime::currentDateTimeUtc());
    if (ageMilliseconds >= std::chrono::milliseconds(maximumAge).count())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray body = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return body;
}

void EditionCache::store(const QString& discID, const QByteArray& body) const {
    QDir().mkpath(QFile::decodeName(localPathBytes(directory_)));
    QSaveFile file(entryPath(discID));
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
        file.commit();
}

} // namespace tonwick
