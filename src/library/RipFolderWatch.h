#pragma once
// The watched rip folder: the folder, whether it is watched, and the tracks already dealt with, kept in the
// state file "Rip Folder.json" beside the reports folder; with the scan that lists the folder's FLAC tracks.

#include "platform/files/LocalFileStamp.h"
#include "platform/json/Json.h"
#include "platform/work/BlockingAudioWork.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick {

struct RipFolderWatch {
    // One FLAC file found by a scan.
    struct Track {
        // The watched folder's URL with the relative path appended.
        QUrl url;
        // Path below the folder, components joined by "/", no leading "/".
        QString relativePath;
        // Both size and date are known for a listed track.
        LocalFileStamp stamp;

        bool operator==(const Track&) const = default;
    };

    QUrl folder;
    bool enabled = false;
    // Relative path → the stamp the track had when it was dealt with.
    QMap<QString, LocalFileStamp> handled;

    bool operator==(const RipFolderWatch&) const = default;

    // An enabled watch of the folder that counts every listed track as dealt with at its listed stamp; the
    // first listing of a path wins.
    static RipFolderWatch watching(QUrl folder, const QList<Track>& listed);

    // Whether the track was dealt with as it is now: a handled entry with the track's own stamp.
    bool isHandled(const Track& track) const;
    // Records the path as dealt with at the stamp, replacing an earlier entry.
    void markHandled(const QString& relativePath, const LocalFileStamp& stamp);
    void markHandled(const Track& track) { markHandled(track.relativePath, track.stamp); }
    // Adds the entries of `other` for paths this watch has no entry for; its own entries stay.
    void keepEntriesOf(const RipFolderWatch& other);

    json::Json toJson() const;
    // Requires "folder", "enabled" and "handled"; ignores other keys.
    static RipFolderWatch fromJson(const json::Json& value);
};

// Whether the stamps hold the track's relative path with the track's own stamp.
template <typename Stamps> bool holdsTrack(const Stamps& stamps, const RipFolderWatch::Track& track) {
    const auto found = stamps.constFind(track.relativePath);
    return found != stamps.constEnd() && *found == track.stamp;
}

// The relative path of a file below a folder: a plain prefix test on the paths first, the file's
// link-resolved path only when that fails; none when the file does not lie below the folder. The path is the
// key of the file in the state file: its bytes as losslessPathText gives them, so names that are not UTF-8
// keep keys of their own.
std::optional<QString> relativePath(const QUrl& file, const QUrl& folder);

// Every FLAC track below the folder with a known stamp, in the localised standard order of their relative
// paths. Hidden entries, package contents, symbolic links and whole-disc images are left out, and so are the
// tracks that `handled` holds at their own stamp (the order of the others stays the one they have among
// all). Blocking; throws CancellationError, UserFacingError "The rip folder is unavailable." or a file-system
// error.
QList<RipFolderWatch::Track> listRipTracks(const QUrl& folder,
                                           const BlockingAudioWork::Cancellation& cancellation,
                                           const QMap<QString, LocalFileStamp>& handled = {});

// The state file of a reports folder: "Rip Folder.json" in the folder's parent.
QUrl ripFolderStateFile(const QUrl& reportsDirectory);

// Far above the state of any real rip folder: an entry takes some 150 bytes.
inline constexpr qint64 maximumRipFolderStateFileSize = 64 * 1024 * 1024;

// Reads the state file; none when it does not exist. Blocking; throws on any other read or decoding error,
// and for anything but a regular file of at most maximumRipFolderStateFileSize bytes (a FIFO, a folder, a
// link).
std::optional<RipFolderWatch> loadRipFolderWatch(const QUrl& file);

// Writes the state file atomically, creating its folder. Blocking; throws on failure, leaving the old file.
void saveRipFolderWatch(const RipFolderWatch& watch, const QUrl& file);

} // namespace tonwick
