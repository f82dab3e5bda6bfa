/*
 * Decodes a lookup answer and keeps each medium that lists the disc id and has precisely the given
 * track positions, turning it into one AudioCDMetadata. buildEditions parses, filters and sorts;
 * makeEdition then only copies and tidies, so it relies on getting songs that are already sorted.
 * Barcode, dates, country, labels and catalogue numbers go through trimmedNonEmpty, so that blank
 * and absent look the same in an edition. No state is kept between calls.
 */
#include "cd/Editions.h"

#include "cd/DiscLookup.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonReader.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <string_view>

namespace tonwick {
namespace {

using Lookup = AudioCDMetadata::DiscLookup;

// Null, empty and white-space-only text all come back as none.
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Trimmed, empties dropped, repeats (by canonical equivalence) dropped, in code point order of the NFC form.
QStringList cleanedTexts(const std::vector<std::optional<QString>>& texts) {
    // Keeps the text as first met next to its NFC form, which serves only for comparing and
    // sorting. From " EMI", null, "EMI" and "Decca" the result is "Decca", "EMI".
    struct Entry {
        QString text;
        QString composed;
    };
    std::vector<Entry> entries;
    for (const auto& text : texts) {
        const auto trimmed = trimmedNonEmpty(text);
        if (!trimmed)
            continue;
        QString composed = trimmed->normalized(QString::NormalizationForm_C);
        const bool repeat = std::any_of(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.composed == composed; });
        if (!repeat)
            entries.push_back({*trimmed, std::move(composed)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return scalarOrderLess(a.composed, b.composed); });
    QStringList result;
    for (Entry& entry : entries)
        result.append(std::move(entry.text));
    return result;
}

// A medium without a disc list doesn't match; ids compare exactly, case included.
bool carriesDisc(const Lookup::Medium& medium, const QString& discID) {
    return medium.discs && std::any_of(medium.discs->begin(), medium.discs->end(),
                                       [&](const Lookup::Medium::Disc& disc) { return disc.id == discID; });
}

// sortedSongs are the medium's songs by ascending position, and the edition's tracks keep that
// order.
AudioCDMetadata makeEdition(const Lookup::Release& release, const Lookup::Medium& medium,
                            const std::vector<Lookup::Song>& sortedSongs) {
    AudioCDMetadata edition;
    edition.releaseID = release.id;
    edition.title = release.title;
    edition.artist = joinedCredits(release.artistCredit);
    edition.barcode = trimmedNonEmpty(release.barcode);
    for (const Lookup::Song& song : sortedSongs) {
        // A song with no credit, or with one that is blank once trimmed, takes the release's
        // artist, so edition.artist has to be set before this loop.
        QString artist = song.artistCredit ? joinedCredits(*song.artistCredit).trimmed() : QString();
        if (artist.isEmpty())
            artist = edition.artist;
        edition.tracks.push_back({song.position, song.title, std::move(artist)});
    }
    if (release.group) {
        edition.releaseGroupID = release.group->id;
        edition.firstReleaseDate = trimmedNonEmpty(release.group->date);
    }
    edition.editionDate = trimmedNonEmpty(release.date);
    edition.country = trimmedNonEmpty(release.country);
    std::vector<std::optional<QString>> labels;
    std::vector<std::optional<QString>> catalogNumbers;
    for (const auto& info : release.labelInfo.value_or(std::vector<Lookup::Release::LabelInfo>{})) {
        // An entry may have a catalogue number but no label, so the two lists are filled apart and
        // don't match up by index.
        if (info.label)
            labels.push_back(info.label->name);
        catalogNumbers.push_back(info.catalogNumber);
    }
    edition.labels = cleanedTexts(labels);
    edition.catalogNumbers = cleanedTexts(catalogNumbers);
    // A position of 0 or less counts as disc 1. The count covers all media of the release, not
    // just those carrying this disc id.
    if (medium.position) {
        edition.discNumber = std::max<qint64>(*medium.position, 1);
        edition.discCount = static_cast<qint64>(release.media.size());
    }
    return edition;
}

} // namespace

std::vector<AudioCDMetadata> buildEditions(const QByteArray& data, const std::optional<QString>& discID,
                                           const std::vector<qint64>& trackNumbers) {
    if (!discID)
        return {};
    Lookup lookup;
    try {
        lookup = Lookup::fromJson(json::readJson(std::string_view(data.constData(), data.size())));
    } catch (const json::Json::exception&) {
        return {};
    }
    std::vector<AudioCDMetadata> editions;
    for (const Lookup::Release& release : lookup.releases) {
        for (const Lookup::Medium& medium : release.media) {
            // The tracks are tested here because the copy below dereferences them.
            if (!carriesDisc(medium, *discID) || !medium.tracks)
                continue;
            std::vector<Lookup::Song> songs = *medium.tracks;
            std::stable_sort(songs.begin(), songs.end(), [](const Lookup::Song& a, const Lookup::Song& b) {
                return a.position < b.position;
            });
            // This form of std::equal compares lengths too: positions 1, 2, 3 match trackNumbers
            // 1, 2, 3 but not 1, 2, and a repeated position such as 1, 2, 2 fails as well. It
            // pairs by index, hence the sort above.
            const bool sameNumbers =
                std::equal(songs.begin(), songs.end(), trackNumbers.begin(), trackNumbers.end(),
                           [](const Lookup::Song& song, qint64 number) { return song.position == number; });
            if (sameNumbers)
                editions.push_back(makeEdition(release, medium, songs));
        }
    }
    return editions;
}

} // namespace tonwick
