/*
 * Provides the default orders and sorts albums by a list of comparators. The sort first builds
 * collation keys for the text comparators, then orders row numbers instead of albums, and at the
 * end moves the albums into place. A row number addresses both an album and its collation key, so
 * the albums must not move until the row numbers are sorted.
 */
#include "interface/catalogue/CatalogueWindowOrder.h"

#include "platform/text/TextOrder.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace tonwick {
namespace {

// Needs only operator<; 3 against 5 gives -1, and two values of which neither is less give 0.
template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// The numeric keys; the text keys compare by their collation keys.
int compareAlbums(const ReportAlbum& a, const ReportAlbum& b, AlbumSortKey key) {
    switch (key) {
    case AlbumSortKey::count:
        return compareValues(a.count, b.count);
    case AlbumSortKey::averagePLR:
        return compareValues(a.averagePLRSortValue(), b.averagePLRSortValue());
    case AlbumSortKey::minimumPSR:
        return compareValues(a.minimumPSRSortValue(), b.minimumPSRSortValue());
    case AlbumSortKey::averageDR:
        return compareValues(a.averageDRSortValue(), b.averageDRSortValue());
    case AlbumSortKey::lastAnalyzed:
        return compareValues(a.lastAnalyzedSortValue(), b.lastAnalyzedSortValue());
    default:
        // Text keys do not get here, as sortedAlbums compares them itself. Zero means a tie and
        // passes the decision to the next comparator.
        return 0;
    }
}

} // namespace

const TrackOrder& defaultAlbumOrder() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const TrackOrder order{{TrackSortKey::disc, SortDirection::ascending},
                                  {TrackSortKey::track, SortDirection::ascending},
                                  {TrackSortKey::title, SortDirection::ascending}};
    return order;
}

TrackOrder defaultTrackOrder() {
    return {{TrackSortKey::analyzed, SortDirection::descending}};
}

AlbumOrder defaultAlbumListOrder() {
    return {{AlbumSortKey::title, SortDirection::ascending},
            {AlbumSortKey::artist, SortDirection::ascending}};
}

namespace {

// Must agree with textOf, which returns the formats for each key other than title and artist.
bool isTextKey(AlbumSortKey key) {
    return key == AlbumSortKey::title || key == AlbumSortKey::artist || key == AlbumSortKey::formats;
}

const QString& textOf(const ReportAlbum& album, AlbumSortKey key) {
    return key == AlbumSortKey::title    ? album.title
           : key == AlbumSortKey::artist ? album.artist
                                         : album.formats;
}

} // namespace

QList<ReportAlbum> sortedAlbums(QList<ReportAlbum> albums, const AlbumOrder& order) {
    const LocalizedStandardOrder text;
    // The collation keys of each text comparator, ordered as the comparison orders the texts.
    std::vector<LocalizedSortKeys> keys(static_cast<std::size_t>(order.size()));
    // Slot i belongs to comparator i and receives one key per album in list order; numeric
    // comparators leave theirs empty.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (isTextKey(order[i].key))
            for (const ReportAlbum& album : albums)
                text.appendSortKey(textOf(album, order[i].key), keys[static_cast<std::size_t>(i)],
                                   EmptyTextKey::first);
    }
    // With title before artist, two albums of equal title give 0 and the artists decide. A full
    // tie returns false, as a strict ordering requires. Reading through std::as_const keeps the
    // list from detaching.
    const auto precedes = [&](qsizetype a, qsizetype b) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            const SortComparator<AlbumSortKey>& comparator = order[i];
            const int result =
                isTextKey(comparator.key)
                    ? keys[static_cast<std::size_t>(i)].compare(static_cast<std::size_t>(a),
                                                                static_cast<std::size_t>(b))
                    : compareAlbums(std::as_const(albums)[a], std::as_const(albums)[b], comparator.key);
            if (result != 0)
                return comparator.direction == SortDirection::ascending ? result < 0 : result > 0;
        }
        return false;
    };
    std::vector<qsizetype> rows(static_cast<std::size_t>(albums.size()));
    std::iota(rows.begin(), rows.end(), qsizetype{0});
    // The album list comes sorted by title and artist, the default order.
    if (std::is_sorted(rows.begin(), rows.end(), precedes))
        return albums;
    // Stability keeps albums that tie on all comparators in the order they were given.
    std::stable_sort(rows.begin(), rows.end(), precedes);
    QList<ReportAlbum> sorted;
    sorted.reserve(albums.size());
    // Each row number occurs once, so no album is moved from twice. Rows 2, 0, 1 put the third
    // album first.
    for (qsizetype row : rows)
        sorted.append(std::move(albums[row]));
    return sorted;
}

} // namespace tonwick
