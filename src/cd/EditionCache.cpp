/*
 * Keeps lookup answers as files in one folder and judges their age by the file's modification
 * time, so storing an answer again restarts its seven days. File system errors are swallowed in
 * both directions, which leaves the caller to go on as if there were no cache.
 */
#include "cd/EditionCache.h"

#include "platform/Timestamp.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"

#include <QFile>
#include <QStandardPaths>

#include <filesystem>

namespace tonwick {

QUrl EditionCache::defaultDirectory() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return fileUrlFromPathBytes(QFile::encodeName(caches + "/Tonwick/AudioCDMetadata/"));
}

// The id enters the file name without any escaping, which is why it must be a lookup disc id.
QByteArray EditionCache::entryPath(const QString& discID) const {
    return localPathBytes(directory_) + "/" + discID.toUtf8() + ".json";
}

std::optional<QByteArray> EditionCache::youngEntry(const QString& discID) const {
    try {
        const QByteArray path = entryPath(discID);
        const std::optional<Timestamp> modified = readFileStatus(path).stamp.modified;
        if (!modified)
            return std::nullopt;
        const double age = Timestamp::now().secondsSinceReferenceDate - modified->secondsSinceReferenceDate;
        // An age of exactly 604800 seconds is already too old.
        if (age >= static_cast<double>(maximumAge.count()))
            return std::nullopt;
        return readFile(path);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

void EditionCache::store(const QString& discID, const QByteArray& body) const {
    try {
        createFolder(localPathBytes(directory_));
        writeFileAtomically(entryPath(discID), body);
    } catch (const std::filesystem::filesystem_error&) {
    }
}

} // namespace tonwick
