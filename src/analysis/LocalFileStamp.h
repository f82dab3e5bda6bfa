#pragma once
// What the file system says about a file at one moment: its size and content modification date. Equal stamps
// mean an unchanged file; the stamp taken before a file's bytes are read guards its fingerprint.

#include "analysis/JsonCoding.h"
#include "platform/Timestamp.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick {

struct LocalFileStamp {
    std::optional<qint64> size;
    std::optional<Timestamp> modified;

    bool operator==(const LocalFileStamp&) const = default;

    json::Json toJson() const;
    static LocalFileStamp fromJson(const json::Json& value);
};

// A fresh read of a path's file-system values, never cached.
struct FileStatus {
    bool isRegularFile = false;
    LocalFileStamp stamp;
};

// Throws std::filesystem::filesystem_error when the values cannot be read (for example a missing file).
FileStatus readFileStatus(const QByteArray& pathBytes);
FileStatus readFileStatus(const QString& path);

// Confirms that the file at the URL's path is still a regular file with the stamp's size and date; throws
// UserFacingError "The file changed during analysis. …" when not, the platform error when unreadable.
void verifyFileUnchanged(const QUrl& url, const LocalFileStamp& stamp);

} // namespace tonwick
