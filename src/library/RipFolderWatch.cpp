#include "library/RipFolderWatch.h"

#include "analysis/UserFacingError.h"
#include "platform/LocalFile.h"
#include "platform/LocalFileStatus.h"
#include "platform/LocalFolder.h"
#include "platform/LocalPath.h"
#include "platform/TextOrder.h"

#include <algorithm>

namespace tonwick {
namespace {

bool hasFlacExtension(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.mid(dot + 1).toLower() == "flac";
}

bool isWholeDiscImage(const QByteArray& path) {
    if (lastComponent(path) != "Disc.flac")
        return false;
    const QByteArray parent = parentPath(path);
    return lastComponent(parent) == "Disc Image" && pathExists(parent + "/Disc.cue");
}

struct Scan {
    const BlockingAudioWork::Cancellation& cancellation;
    QUrl folderUrl;
    QByteArray folderPath;
    QList<RipFolderWatch::Track> tracks;

    // Depth first in listing order; the first folder that cannot be listed ends the scan with its error.
    void enumerate(const QByteArray& directory) {
        for (const QByteArray& name : listFolder(directory)) {
            if (name.startsWith('.'))
                continue;
            cancellation.throwIfCancelled();
            const QByteArray entry = childPath(directory, name);
            const std::optional<FileStatus> status = readEntryStatus(entry);
            if (!status || status->isSymbolicLink())
                continue;
            if (status->isFolder()) {
                if (!isPackageName(name))
                    enumerate(entry);
                continue;
            }
            if (!hasFlacExtension(name) || !status->isRegularFile() || isWholeDiscImage(entry))
                continue;
            const QUrl entryUrl = fileUrlFromPathBytes(entry);
            const std::optional<QString> relative = relativePath(entryUrl, folderUrl);
            if (!relative)
                continue;
            const QByteArray relativeBytes = entry.mid(folderPath.size() + 1);
            tracks.push_back(
                {fileUrlFromPathBytes(folderPath + '/' + relativeBytes), *relative, status->stamp});
        }
    }
};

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

RipFolderWatch RipFolderWatch::watching(QUrl folder, const QList<Track>& listed) {
    RipFolderWatch watch{std::move(folder), true, {}};
    for (const Track& track : listed) {
        if (!watch.handled.contains(track.relativePath))
            watch.markHandled(track);
    }
    return watch;
}

bool RipFolderWatch::isHandled(const Track& track) const {
    return holdsTrack(handled, track);
}

void RipFolderWatch::markHandled(const QString& relativePath, const LocalFileStamp& stamp) {
    handled.insert(relativePath, stamp);
}

void RipFolderWatch::keepEntriesOf(const RipFolderWatch& other) {
    for (auto entry = other.handled.constBegin(); entry != other.handled.constEnd(); ++entry) {
        if (!handled.contains(entry.key()))
            handled.insert(entry.key(), entry.value());
    }
}

std::optional<QString> relativePath(const QUrl& file, const QUrl& folder) {
    QByteArray base = localPathBytes(folder);
    if (!base.endsWith('/'))
        base += '/';
    QByteArray path = localPathBytes(file);
    if (!path.startsWith(base)) {
        const std::optional<QByteArray> resolved = resolvedPath(path);
        if (!resolved)
            return std::nullopt;
        path = *resolved;
    }
    if (!path.startsWith(base))
        return std::nullopt;
    return losslessPathText(path.mid(base.size()));
}

QList<RipFolderWatch::Track> listRipTracks(const QUrl& folder,
                                           const BlockingAudioWork::Cancellation& cancellation) {
    const QByteArray folderPath = withoutTrailingSlashes(localPathBytes(folder));
    if (!readFileStatus(folderPath).isFolder())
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
    const std::optional<QByteArray> bytes =
        readRegularFileIfPresent(localPathBytes(file), maximumRipFolderStateFileSize);
    if (!bytes)
        return std::nullopt;
    return RipFolderWatch::fromJson(json::Json::parse(bytes->constBegin(), bytes->constEnd()));
}

void saveRipFolderWatch(const RipFolderWatch& watch, const QUrl& file) {
    const QByteArray path = localPathBytes(file);
    createFolder(parentPath(path));
    writeFileAtomically(path, watch.toJson().dump());
}

} // namespace tonwick
