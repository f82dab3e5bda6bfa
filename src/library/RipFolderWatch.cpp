#include "library/RipFolderWatch.h"

#include "analysis/UserFacingError.h"
#include "platform/LocalPath.h"
#include "platform/TextOrder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tonwick {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwFileError(const char* what, const QByteArray& path, int error) {
    throw fs::filesystem_error(what, path.toStdString(), std::error_code(error, std::generic_category()));
}

QByteArray withoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray lastComponent(const QByteArray& path) {
    const QByteArray trimmed = withoutTrailingSlashes(path);
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QByteArray parentPath(const QByteArray& path) {
    const QByteArray trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : trimmed.left(slash);
}

bool hasFlacExtension(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.mid(dot + 1).toLower() == "flac";
}

// Application bundles are the one kind of package here: folders named "<name>.app".
bool isPackage(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.mid(dot + 1).toLower() == "app";
}

// The same reckoning as the analysis uses, so that stamps of one unchanged file always compare equal.
LocalFileStamp stampOf(const struct stat& status) {
    const auto referenceSeconds = static_cast<qint64>(Timestamp::referenceDateUnixSeconds);
    const Timestamp modified{static_cast<double>(status.st_mtim.tv_sec - referenceSeconds) +
                             static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
    return {static_cast<qint64>(status.st_size), modified};
}

bool isWholeDiscImage(const QByteArray& path) {
    if (lastComponent(path) != "Disc.flac")
        return false;
    const QByteArray parent = parentPath(path);
    if (lastComponent(parent) != "Disc Image")
        return false;
    struct stat status {};
    return ::stat((parent + "/Disc.cue").constData(), &status) == 0;
}

struct Scan {
    const BlockingAudioWork::Cancellation& cancellation;
    QUrl folderUrl;
    QByteArray folderPath;
    QList<RipFolderWatch::Track> tracks;

    // Depth first in listing order; the first folder that cannot be listed ends the scan with its error.
    void enumerate(const QByteArray& directory) {
        std::error_code error;
        fs::directory_iterator entries(fs::path(directory.toStdString()), error);
        if (error)
            throw fs::filesystem_error("cannot list the folder", directory.toStdString(), error);
        for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
            const QByteArray entry = QByteArray::fromStdString(entries->path().native());
            const QByteArray name = lastComponent(entry);
            if (name.startsWith('.'))
                continue;
            cancellation.throwIfCancelled();
            struct stat status {};
            if (::lstat(entry.constData(), &status) != 0) {
                if (errno == ENOENT || errno == ENOTDIR)
                    continue;
                throwFileError("cannot read the entry's attributes", entry, errno);
            }
            if (S_ISLNK(status.st_mode))
                continue;
            if (S_ISDIR(status.st_mode)) {
                if (!isPackage(name))
                    enumerate(entry);
                continue;
            }
            if (!hasFlacExtension(name) || !S_ISREG(status.st_mode) || isWholeDiscImage(entry))
                continue;
            const QUrl entryUrl = fileUrlFromPathBytes(entry);
            const std::optional<QString> relative = relativePath(entryUrl, folderUrl);
            if (!relative)
                continue;
            const QByteArray relativeBytes = entry.mid(folderPath.size() + 1);
            tracks.push_back(
                {fileUrlFromPathBytes(folderPath + '/' + relativeBytes), *relative, stampOf(status)});
        }
        if (error)
            throw fs::filesystem_error("cannot list the folder", directory.toStdString(), error);
    }
};

// Writes the bytes to a temporary file beside the target, flushed, then renamed over it.
void writeAtomically(const QByteArray& path, const std::string& bytes) {
    QByteArray temporary = path + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        throwFileError("cannot create a temporary file", path, errno);
    auto fail = [&](const char* what) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(temporary.constData());
        throwFileError(what, path, error);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write the file");
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(descriptor) != 0)
        fail("cannot write the file");
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throwFileError("cannot write the file", path, error);
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throwFileError("cannot replace the file", path, error);
    }
}

} // namespace

json::Json RipFolderWatch::toJson() const {
    json::Json object = json::Json::object();
    json::write(object, "folder", folder);
    json::write(object, "enabled", enabled);
    json::Json tracks = json::Json::object();
    for (auto it = handled.begin(); it != handled.end(); ++it)
        tracks[it.key().toStdString()] = it.value().toJson();
    object["handled"] = std::move(tracks);
    return object;
}

RipFolderWatch RipFolderWatch::fromJson(const json::Json& value) {
    json::requireObject(value, "RipFolderWatch");
    RipFolderWatch watch;
    watch.folder = json::read<QUrl>(value, "folder");
    watch.enabled = json::read<bool>(value, "enabled");
    const json::Json& tracks = json::requireValue(value, "handled");
    if (!tracks.is_object())
        json::wrongType("handled", "an object", tracks);
    for (const auto& [path, stamp] : tracks.items())
        watch.handled.insert(QString::fromStdString(path), LocalFileStamp::fromJson(stamp));
    return watch;
}

std::optional<QString> relativePath(const QUrl& file, const QUrl& folder) {
    QByteArray base = localPathBytes(folder);
    if (!base.endsWith('/'))
        base += '/';
    QByteArray path = localPathBytes(file);
    if (!path.startsWith(base)) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(fs::path(path.toStdString()), error);
        if (error)
            return std::nullopt;
        path = QByteArray::fromStdString(resolved.native());
    }
    if (!path.startsWith(base))
        return std::nullopt;
    return QFile::decodeName(path.mid(base.size()));
}

QList<RipFolderWatch::Track> listRipTracks(const QUrl& folder,
                                           const BlockingAudioWork::Cancellation& cancellation) {
    const QByteArray folderPath = withoutTrailingSlashes(localPathBytes(folder));
    struct stat status {};
    if (::stat(folderPath.constData(), &status) != 0)
        throwFileError("cannot read the folder's attributes", folderPath, errno);
    if (!S_ISDIR(status.st_mode))
        throw UserFacingError(QStringLiteral("The rip folder is unavailable."));

    Scan scan{cancellation, folder, folderPath, {}};
    scan.enumerate(folderPath);

    const LocalizedStandardOrder order;
    std::stable_sort(scan.tracks.begin(), scan.tracks.end(),
                     [&](const RipFolderWatch::Track& a, const RipFolderWatch::Track& b) {
                         return order(a.relativePath, b.relativePath);
                     });
    return scan.tracks;
}

QUrl ripFolderStateFile(const QUrl& reportsDirectory) {
    QByteArray parent = parentPath(localPathBytes(reportsDirectory));
    if (!parent.endsWith('/'))
        parent += '/';
    return fileUrlFromPathBytes(parent + "Rip Folder.json");
}

std::optional<RipFolderWatch> loadRipFolderWatch(const QUrl& file) {
    const QByteArray path = localPathBytes(file);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwFileError("cannot open the file", path, errno);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t result = ::read(descriptor, buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(descriptor);
            throwFileError("cannot read the file", path, error);
        }
        if (result == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(result));
    }
    ::close(descriptor);
    return RipFolderWatch::fromJson(json::Json::parse(bytes));
}

void saveRipFolderWatch(const RipFolderWatch& watch, const QUrl& file) {
    const QByteArray path = localPathBytes(file);
    std::error_code error;
    fs::create_directories(fs::path(parentPath(path).toStdString()), error);
    if (error)
        throw fs::filesystem_error("cannot create the folder", parentPath(path).toStdString(), error);
    writeAtomically(path, watch.toJson().dump());
}

} // namespace tonwick
