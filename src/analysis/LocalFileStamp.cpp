/*
 * Takes a file's size and modification date from the file system, compares them with an earlier
 * stamp and converts stamps to and from JSON. Both overloads of the status read end in one stat
 * call, and the unchanged check builds on it, so a path that cannot be read throws before any
 * comparison.
 */
#include "analysis/LocalFileStamp.h"

#include "analysis/UserFacingError.h"
#include "platform/LocalPath.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tonwick {

json::Json LocalFileStamp::toJson() const {
    json::Json object = json::Json::object();
    json::writeOptional(object, "size", size);
    json::writeOptional(object, "modified", modified);
    return object;
}

LocalFileStamp LocalFileStamp::fromJson(const json::Json& value) {
    json::requireObject(value, "LocalFileStamp");
    return {json::readOptional<qint64>(value, "size"), json::readOptional<Timestamp>(value, "modified")};
}

FileStatus readFileStatus(const QString& path) {
    return readFileStatus(QFile::encodeName(path));
}

FileStatus readFileStatus(const QByteArray& pathBytes) {
    // stat follows symbolic links, so a link is judged by its target.
    struct stat status {};
    if (::stat(pathBytes.constData(), &status) != 0)
        throw std::filesystem::filesystem_error("cannot read the file's attributes", pathBytes.toStdString(),
                                                std::error_code(errno, std::generic_category()));
    // Offsetting the whole seconds first keeps sub-microsecond precision in the double.
    const auto referenceSeconds = static_cast<qint64>(Timestamp::referenceDateUnixSeconds);
    // A date before the reference has negative whole seconds but still adds its nanoseconds: -3 s
    // and 250000000 ns give -2.75.
    const Timestamp modified{static_cast<double>(status.st_mtim.tv_sec - referenceSeconds) +
                             static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
    return {S_ISREG(status.st_mode), {static_cast<qint64>(status.st_size), modified}};
}

void verifyFileUnchanged(const QUrl& url, const LocalFileStamp& stamp) {
    // A fresh status has both values set, so a stamp lacking either one never matches.
    const FileStatus status = readFileStatus(localPathBytes(url));
    if (!status.isRegularFile || status.stamp != stamp)
        throw UserFacingError(
            QStringLiteral("The file changed during analysis. Reopen the inspector to try again."));
}

} // namespace tonwick
