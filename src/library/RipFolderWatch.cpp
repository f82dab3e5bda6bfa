#include "library/RipFolderWatch.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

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

// The folder's path as relativePath takes it off the path of a file below it: with one "/" after it.
QByteArray relativePathBase(const QUrl& folder) {
    QByteArray base = localPathBytes(folder);
    if (!base.endsWith('/'))
        base += '/';
    return base;
}

struct Scan {
    const BlockingAudioWork::Cancellation& cancellation;
    QUrl folderUrl;
    QByteArray folderPath;
    const QMap<QString, LocalFileStamp>& handled;
    // The base relativePath takes off every listed path when it is the listed paths' own prefix; otherwise
    // (an address with several trailing "/") each entry takes the whole rule.
    QByteArray base = relativePathBase(folderUrl);
    bool plainBase = base == childPath(folderPath, QByteArray());
    QList<RipFolderWatch::Track> tracks{};

    // `relativeFolder` is the text of the folder's own relative path with a "/" after it (empty for the
    // watched folder), which the relative paths below it start with when the base is plain.
    std::optional<QString> relativePathOf(const QByteArray& directory, const QString& relativeFolder,
                                          const QByteArray& name) const {
        if (plainBase)
            return relativeFolder + losslessPathText(name);
        return relativePath(fileUrlFromPathBytes(childPath(directory, name)), folderUrl);
    }

    // Depth first in listing order; the first folder that cannot be listed ends the scan with its error.
    // Entries are read through their open folder, and paths and addresses are made only for the tracks kept.
    void enumerate(const FileDescriptor& folder, const QByteArray& directory, const QString& relativeFolder) {
        for (const FolderEntry& listed : listFolderEntries(folder, directory)) {
            const QByteArray& name = listed.name;
            if (name.startsWith('.'))
                continue;
            cancellation.throwIfCancelled();
            // A regular file without the extension is no track whatever its attributes are: they are not
            // read.
            if (listed.listedAsRegularFile && !hasFlacExtension(name))
                continue;
            const std::optional<FileStatus> status = readEntryStatusAt(folder, directory, name);
            if (!status || status->isSymbolicLink())
                continue;
            if (status->isFolder()) {
                if (!isPackageName(name)) {
                    const QByteArray entry = childPath(directory, name);
                    const QString relativeEntry =
                        plainBase ? relativeFolder + losslessPathText(name) + u'/' : QString();
                    enumerate(openFolderAt(folder, name, entry), entry, relativeEntry);
                }
                continue;
            }
            if (!hasFlacExtension(name) || !status->isRegularFile())
                continue;
            if (name == "Disc.flac" && isWholeDiscImage(childPath(directory, name)))
                continue;
            std::optional<QString> relative = relativePathOf(directory, relativeFolder, name);
            if (!relative)
                continue;
            const auto found = handled.constFind(*relative);
            if (found != handled.constEnd() && *found == status->stamp)
                continue;
            tracks.push_back(
                {fileUrlFromPathBytes(childPath(directory, name)), std::move(*relative), status->stamp});
        }
    }
};

// The tracks stably sorted by relative path, each path turned into its collation key once.
QList<RipFolderWatch::Track> sortedByRelativePath(const QList<RipFolderWatch::Track>& tracks) {
    const LocalizedStandardOrder order;
    LocalizedSortKeys keys;
    for (const RipFolderWatch::Track& track : tracks)
        order.appendSortKey(track.relativePath, keys, EmptyTextKey::first);
    std::vector<std::size_t> sorted(static_cast<std::size_t>(tracks.size()));
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys.compare(a, b) < 0; });
    QList<RipFolderWatch::Track> result;
    result.reserve(tracks.size());
    for (std::size_t index : sorted)
        result.append(tracks[static_cast<qsizetype>(index)]);
    return result;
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
    const QByteArray base = relativePathBase(folder);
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
                                           const BlockingAudioWork::Cancellation& cancellation,
                                           const QMap<QString, LocalFileStamp>& handled) {
    const QByteArray folderPath = withoutTrailingSlashes(localPathBytes(folder));
    if (!readFileStatus(folderPath).isFolder())
        throw UserFacingError(QStringLiteral("The rip folder is unavailable."));

    Scan scan{cancellation, folder, folderPath, handled};
    scan.enumerate(openFolder(folderPath), folderPath, QString());
    // Leaving tracks out before a stable sort keeps the others in the order they have among all.
    return sortedByRelativePath(scan.tracks);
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
