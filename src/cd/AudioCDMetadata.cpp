/*
 * Defines equality of tracks and editions: ids and numbers must match exactly, while texts may
 * differ in their Unicode composition, so a precomposed é equals e followed by a combining acute
 * accent.
 */
#include "cd/AudioCDMetadata.h"

#include "platform/text/TextOrder.h"

namespace tonwick {
namespace {

// Two absent values are equal, but an absent value differs from a present one, even an empty text.
bool equivalent(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    return canonicallyEquivalent(*a, *b);
}

// Order counts: the lists A, B and B, A are different, as are lists of unequal length.
bool equivalent(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicallyEquivalent(a[i], b[i]))
            return false;
    }
    return true;
}

} // namespace

bool AudioCDMetadata::Track::operator==(const Track& other) const {
    return position == other.position && canonicallyEquivalent(title, other.title) &&
           canonicallyEquivalent(artist, other.artist);
}

bool AudioCDMetadata::operator==(const AudioCDMetadata& other) const {
    return releaseID == other.releaseID && canonicallyEquivalent(title, other.title) &&
           canonicallyEquivalent(artist, other.artist) && equivalent(barcode, other.barcode) &&
           tracks == other.tracks && releaseGroupID == other.releaseGroupID &&
           equivalent(firstReleaseDate, other.firstReleaseDate) &&
           equivalent(editionDate, other.editionDate) && equivalent(country, other.country) &&
           equivalent(labels, other.labels) && equivalent(catalogNumbers, other.catalogNumbers) &&
           discNumber == other.discNumber && discCount == other.discCount;
}

} // namespace tonwick
