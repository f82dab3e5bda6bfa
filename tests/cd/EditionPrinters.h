/*
 * Turns an edition into one line of text that GoogleTest prints when a comparison fails, with a
 * set optional text between quotes and an unset one as a bare word.
 */
#pragma once
// Readable test failure messages for editions.

#include "cd/AudioCDMetadata.h"

#include <ostream>

namespace tonwick {

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of AudioCDMetadata.
inline void PrintTo(const AudioCDMetadata& edition, std::ostream* out) {
    // The quotes tell an empty value from a missing one: an empty barcode prints as "" and an
    // unset one as absent.
    const auto text = [](const std::optional<QString>& value) {
        return value ? '"' + value->toStdString() + '"' : std::string("absent");
    };
    *out << "{release " << edition.releaseID.toString(QUuid::WithoutBraces).toStdString() << " \""
         << edition.title.toStdString() << "\" by \"" << edition.artist.toStdString() << "\", barcode "
         << text(edition.barcode) << ", group "
         << (edition.releaseGroupID ? edition.releaseGroupID->toString(QUuid::WithoutBraces).toStdString()
                                    : "absent")
         << ", first " << text(edition.firstReleaseDate) << ", date " << text(edition.editionDate)
         << ", country " << text(edition.country) << ", labels [" << edition.labels.join('|').toStdString()
         << "], catalog [" << edition.catalogNumbers.join('|').toStdString() << "], disc "
         << edition.discNumber << " of "
         << (edition.discCount ? std::to_string(*edition.discCount) : std::string("absent")) << ", tracks";
    for (const auto& track : edition.tracks)
        *out << " " << track.position << ":\"" << track.title.toStdString() << "\"/\""
             << track.artist.toStdString() << '"';
    *out << '}';
}

} // namespace tonwick
