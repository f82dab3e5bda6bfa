#pragma once
// One edition of an audio CD: a release medium of the lookup service that is this very disc, with the
// release's details and one title and artist per track. Texts compare by canonical equivalence.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tonwick {

struct AudioCDMetadata {
    struct Track {
        // Equals the number of the disc track it describes.
        qint64 position = 0;
        QString title;
        QString artist;

        bool operator==(const Track& other) const;
    };

    // The lookup service's answer, as far as it is read; defined in cd/DiscLookup.h.
    struct DiscLookup;

    QUuid releaseID;
    QString title;
    QString artist;
    std::optional<QString> barcode;
    // Ascending by position.
    std::vector<Track> tracks;
    std::optional<QUuid> releaseGroupID;
    std::optional<QString> firstReleaseDate;
    std::optional<QString> editionDate;
    std::optional<QString> country;
    QStringList labels;
    QStringList catalogNumbers;
    // At least 1.
    qint64 discNumber = 1;
    // The number of media of the release; absent when the medium has no position.
    std::optional<qint64> discCount;

    bool operator==(const AudioCDMetadata& other) const;
};

} // namespace tonwick
