/*
 * Reads mounted audio CDs into InspectorDiscSource values. readDisc joins two sources by track
 * number: the table of contents gives the durations, the folder listing gives the files and
 * titles, and a track is kept only when both know its number. availableDiscs runs readDisc on each
 * audio volume of the mount table and leaves out a volume whose reading throws, whereas a direct
 * caller of readDisc gets the exception.
 */
#include "cd/InspectorDiscSource.h"

#include "cd/MusicBrainzDiscID.h"
#include "cd/TableOfContentsDecoder.h"
#include "cd/TableOfContentsFile.h"
#include "cd/TrackDurations.h"
#include "cd/TrackFileName.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/text/TextOrder.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <map>
#include <vector>

namespace tonwick {
namespace {

// name is decoded text for parsing and ordering; path is built from the file system's own bytes,
// so reaching the file doesn't depend on the name surviving decoding.
struct Entry {
    QString name;
    QByteArray path;
};

// The names in the folder that don't begin with a point, in localised standard order.
std::vector<Entry> visibleEntries(const QByteArray& folder) {
    std::vector<Entry> entries;
    for (const QByteArray& name : listFolder(folder)) {
        if (!name.startsWith('.'))
            entries.push_back({QFile::decodeName(name), childPath(folder, name)});
    }
    const LocalizedStandardOrder order;
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return order(a.name, b.name); });
    return entries;
}

// Counts entries over all sessions, including those for which no duration can be worked out.
qsizetype audioTrackEntryCount(const InspectorDiscSource::TableOfContents& table) {
    qsizetype count = 0;
    for (const InspectorDiscSource::TableOfContents::Session& session : table.sessions)
        count += std::count_if(session.tracks.begin(), session.tracks.end(),
                               [](const auto& track) { return !track.isData; });
    return count;
}

} // namespace

InspectorDiscSource readDisc(const QUrl& volume) {
    const QByteArray path = standardizedPath(localPathBytes(volume));
    InspectorDiscSource disc;
    disc.volume = fileUrlFromPathBytes(path);
    // Read once, then decoded and hashed from the same bytes, so the digest belongs to the very
    // table the tracks are checked against.
    const QByteArray bytes = readTableOfContentsFile(disc.volume);
    const InspectorDiscSource::TableOfContents table = decodeTableOfContents(bytes);
    const std::map<std::int64_t, double> durations = trackDurations(table);
    disc.digest = tableOfContentsDigest(bytes);
    disc.title = QFile::decodeName(lastComponent(path));

    QSet<std::int64_t> kept;
    for (const Entry& entry : visibleEntries(path)) {
        const std::optional<TrackFileName> name = parseTrackFileName(entry.name);
        if (!name)
            continue;
        // A number has no duration when it is a data track, isn't in the table or has no positive
        // span. When two files carry the same number, the first in listing order wins.
        const auto duration = durations.find(name->number);
        if (duration == durations.end() || kept.contains(name->number))
            continue;
        kept.insert(name->number);
        disc.tracks.append({fileUrlFromPathBytes(entry.path), name->title, name->number, duration->second});
    }
    if (disc.tracks.isEmpty())
        throw UserFacingError(QStringLiteral("No audio tracks could be read from this CD."));
    // The listing is ordered by name, so the order by number has to be made here.
    std::stable_sort(disc.tracks.begin(), disc.tracks.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    disc.musicBrainzID = musicBrainzDiscID(table);
    // With 12 audio entries in the table and 11 usable files this is false.
    disc.allAudioTracksAvailable = disc.tracks.size() == audioTrackEntryCount(table);
    return disc;
}

QList<InspectorDiscSource> availableDiscs(const MountTable& table) {
    QList<MountedVolume> volumes;
    try {
        volumes = table.volumes();
    } catch (const std::exception&) {
        return {};
    }
    struct Listed {
        QString path;
        InspectorDiscSource disc;
    };
    std::vector<Listed> listed;
    for (const MountedVolume& volume : volumes) {
        if (!isAudioCDVolume(volume))
            continue;
        try {
            InspectorDiscSource disc = readDisc(fileUrlFromPathBytes(volume.mountPoint));
            // A braced list is evaluated left to right, so the path is taken from disc.volume
            // before disc is moved away.
            listed.push_back({QFile::decodeName(localPathBytes(disc.volume)), std::move(disc)});
        } catch (const std::exception&) {
            // A disc that can't be read is not offered.
        }
    }
    const LocalizedStandardOrder order;
    std::stable_sort(listed.begin(), listed.end(),
                     [&](const Listed& a, const Listed& b) { return order(a.path, b.path); });
    QList<InspectorDiscSource> discs;
    discs.reserve(static_cast<qsizetype>(listed.size()));
    for (Listed& entry : listed)
        discs.append(std::move(entry.disc));
    return discs;
}

} // namespace tonwick
