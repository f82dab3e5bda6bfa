#pragma once
// One mounted audio CD as the disc chooser lists it and the CD analysis reads it: the digest of its table of
// contents, its name, its readable tracks and its MusicBrainz disc id. Nothing changes after it is read.

#include "platform/discs/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace tonwick {

struct InspectorDiscSource {
    // One readable track file.
    struct Track {
        QUrl url;
        QString title;
        std::int64_t number = 0;
        double duration = 0;

        bool operator==(const Track&) const = default;
    };

    // The disc's ".TOC.plist": the keys the system reads, block numbers at 75 blocks a second.
    struct TableOfContents {
        struct Track {
            std::int64_t number = 0;
            std::int64_t start = 0;
            bool isData = false;
            std::optional<bool> preEmphasis;

            bool operator==(const Track&) const = default;
        };
        struct Session {
            std::int64_t leadout = 0;
            QList<Track> tracks;

            bool operator==(const Session&) const = default;
        };
        QList<Session> sessions;

        bool operator==(const TableOfContents&) const = default;
    };

    QUrl volume;
    // SHA-256 of the bytes of ".TOC.plist" exactly as read.
    QByteArray digest;
    QString title;
    // Ascending by number, at most one per number, never empty.
    QList<Track> tracks;
    std::optional<QString> musicBrainzID;
    bool allAudioTracksAvailable = false;

    bool operator==(const InspectorDiscSource&) const = default;
};

// The disc of one mounted volume. Throws the read error of ".TOC.plist", PropertyListError when it is no
// table of contents, the directory listing's error, and UserFacingError when no track file is readable.
// Blocking.
InspectorDiscSource readDisc(const QUrl& volume);

// Every mounted audio CD of the table that can be read, in localised standard order of the volume paths.
// Never fails: a volume that can't be read is left out. Blocking; runs on the disc-io queue.
QList<InspectorDiscSource> availableDiscs(const MountTable& table = MountTable());

} // namespace tonwick
